// The form's field arguments[0] given each of the texts arguments[1] in
// turn, each once the break-even price of the one before is shown (answers
// busy no longer). Resolves to true once the last one's is.
// uses: input_text
const texts = arguments[1].slice();
const answers = document.getElementById('answers');
return new Promise((done) => {
  const observer = new MutationObserver(() => {
    if (answers.getAttribute('aria-busy') !== 'false') return;
    if (texts.length === 0) {
      observer.disconnect();
      done(true);
    } else {
      input_text(arguments[0], texts.shift());
    }
  });
  observer.observe(answers, {attributes: true, attributeFilter: ['aria-busy']});
  input_text(arguments[0], texts.shift());
});
