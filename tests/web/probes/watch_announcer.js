// Records when the polite region's text changes, and what it says; and when
// the form last took input.
window.announced = [];
window.lastInput = null;
if (window.watchingAnnouncer) return;
window.watchingAnnouncer = true;
document.getElementById('trade-form').addEventListener('input', () => { window.lastInput = performance.now(); });
const region = document.getElementById('announce');
new MutationObserver(() => window.announced.push([performance.now(), region.textContent]))
  .observe(region, {childList: true, characterData: true, subtree: true});
