// arguments[0] sent by Enter through the page's own key handler, as
// send_line.js does, with the page's frames counted from the key: resolves
// to [the frame in which the transcript stopped being busy (1: the first
// frame after the key), the nodes added and removed anywhere in the page
// until then]. A frame is counted by a requestAnimationFrame callback asked
// for before the key, so it runs before any the page asks for after it.
const transcript = document.getElementById('transcript');
const line = document.getElementById('line');
return new Promise((done) => {
  let frames = 0;
  let added = 0;
  let removed = 0;
  let shownIn = null;
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      added += record.addedNodes.length;
      removed += record.removedNodes.length;
    }
    if (shownIn === null && transcript.getAttribute('aria-busy') === 'false') shownIn = frames;
  });
  observer.observe(document.body, {childList: true, subtree: true, attributes: true, attributeFilter: ['aria-busy']});
  const tick = () => {
    ++frames;
    if (shownIn !== null) {
      observer.disconnect();
      done([shownIn, added, removed]);
    } else {
      requestAnimationFrame(tick);
    }
  };
  requestAnimationFrame(tick);
  line.value = arguments[0];
  line.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
});
