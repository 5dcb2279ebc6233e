// Enter's answer: where the page stands when it has shown it (the page's
// scroll and whether the line is in view), and 400 ms later, when any smooth
// scroll would have gone on.
return new Promise((done) => {
const transcript = document.getElementById('transcript');
const line = document.getElementById('line');
const where = () => {
  const box = line.getBoundingClientRect();
  return {y: scrollY, inView: box.top >= 0 && box.bottom <= innerHeight};
};
new MutationObserver((changes, observer) => {
  if (transcript.getAttribute('aria-busy') !== 'false') return;
  observer.disconnect();
  const now = where();
  setTimeout(() => done([now, where()]), 400);
}).observe(transcript, {attributes: true, attributeFilter: ['aria-busy']});
setTimeout(() => line.dispatchEvent(
  new KeyboardEvent('keydown', {key: 'Enter', code: 'Enter', keyCode: 13, bubbles: true})));
});
