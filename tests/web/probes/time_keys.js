// Times from each key in the sell price (its event's time stamp) to the first
// frame after its answer is on the page, and how many frames began between them.
window.keyTimes = [];
let keyAt = null;
let frames = 0;
const countFrames = () => { ++frames; requestAnimationFrame(countFrames); };
requestAnimationFrame(countFrames);
document.getElementById('sell').addEventListener('keydown', (event) => {
  keyAt = event.timeStamp;
  frames = 0;
});
new MutationObserver(() => {
  if (keyAt === null || document.getElementById('result').textContent === '') return;
  const at = keyAt;
  keyAt = null;
  requestAnimationFrame((now) => window.keyTimes.push([now - at, frames]));
}).observe(document.getElementById('result'), {childList: true, characterData: true, subtree: true});
