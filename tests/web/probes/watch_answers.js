// Every answer that is on the page, and the inputs beside it at that moment:
// recorded as each change is made, to the answer and to the inputs (once
// the page's own handler has seen the input), for the test to check
// afterwards. An answer left as it was beside changed inputs is recorded
// beside them.
window.shownAnswers = [];
const result = document.getElementById('result');
const record = () => {
  if (result.textContent === '') return;
  window.shownAnswers.push([document.querySelector('input[name=market]:checked').value,
                            ...['buy', 'sell', 'shares'].map((id) => document.getElementById(id).value),
                            result.textContent]);
};
new MutationObserver(record).observe(result, {childList: true, characterData: true, subtree: true});
// The page's handler is the form's; the document's comes after it.
document.addEventListener('input', record);
