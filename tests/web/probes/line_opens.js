// Watches the console's line: window.lineOpened becomes, when the line is
// next opened (no longer disabled), [the transcript's text then, whether
// the body says ready then]; null until it is.
const line = document.getElementById('line');
const transcript = document.getElementById('transcript');
window.lineOpened = null;
const observer = new MutationObserver(() => {
  if (line.disabled) return;
  observer.disconnect();
  window.lineOpened = [transcript.textContent, document.body.dataset.ready === 'true'];
});
observer.observe(line, {attributes: true, attributeFilter: ['disabled']});
