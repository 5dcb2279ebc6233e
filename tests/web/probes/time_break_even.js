// Milliseconds from a buy price arguments[0] put in to its break-even price shown.
const [buy] = arguments;
return new Promise((done) => {
const box = document.getElementById('break-even');
const field = document.getElementById('buy');
const started = performance.now();
const observer = new MutationObserver(() => {
  if (box.textContent === '') return;
  observer.disconnect();
  done(performance.now() - started);
});
observer.observe(box, {childList: true, characterData: true, subtree: true});
field.value = buy;
field.dispatchEvent(new InputEvent('input', {bubbles: true}));
});
