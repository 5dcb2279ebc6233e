// Milliseconds from Enter, with arguments[0] on the line, to the answer on
// screen and the frame that shows it laid out and painted.
const [text] = arguments;
const line = document.getElementById('line');
const transcript = document.getElementById('transcript');
line.value = text;
return new Promise((done) => {
  const start = performance.now();
  line.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}));
  const observer = new MutationObserver(() => {
    if (transcript.getAttribute('aria-busy') === 'false') {
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => done(performance.now() - start)));
    }
  });
  observer.observe(transcript, {attributes: true});
});
