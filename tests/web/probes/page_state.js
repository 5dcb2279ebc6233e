// What focus moving must not change: the page's address, text and status,
// the view shown, the form's fields and answers.
const text = (id) => document.getElementById(id).textContent;
// The form's answers only where it shows: hidden, it may still be
// answering the example it opens with.
const formHidden = document.getElementById('form-view').hidden;
return [location.href, text('transcript'), text('status'), document.getElementById('line').value,
        formHidden, formHidden || text('result'), formHidden || text('break-even'),
        ...[...document.querySelectorAll('#form-view input')].map((input) => input.value + input.checked)];
