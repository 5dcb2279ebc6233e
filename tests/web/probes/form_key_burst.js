// The form's field arguments[0] given each of the texts arguments[1] in
// turn, as keys typed faster than the break-even search ends: each next
// text as soon as the answer lines of the one before are shown (its search
// has then yet to make its first run). Resolves to true once the last
// text's break-even price is shown.
// uses: input_text
const texts = arguments[1].slice();
const result = document.getElementById('result');
const breakEven = document.getElementById('break-even');
const field = arguments[0];
return new Promise((done) => {
  const observer = new MutationObserver(() => {
    if (texts.length === 0) {
      if (breakEven.textContent !== '') {
        observer.disconnect();
        done(true);
      }
    } else if (result.textContent !== '') {
      input_text(field, texts.shift());
    }
  });
  observer.observe(document.getElementById('answers'), {childList: true, subtree: true, characterData: true});
  input_text(field, texts.shift());
});
