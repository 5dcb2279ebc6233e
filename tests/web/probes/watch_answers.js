// Every answer that is on the page, and the inputs beside it at that moment:
// recorded as each change is made, for the test to check afterwards.
window.shownAnswers = [];
const result = document.getElementById('result');
new MutationObserver(() => {
  if (result.textContent === '') return;
  window.shownAnswers.push([document.querySelector('input[name=market]:checked').value,
                            ...['buy', 'sell', 'shares'].map((id) => document.getElementById(id).value),
                            result.textContent]);
}).observe(result, {childList: true, characterData: true, subtree: true});
