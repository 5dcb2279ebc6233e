// Watches the console's transcript: window.busyStates gets, at the end of
// every batch of changes to it (a frame's, as the screen puts lines in a
// frame at a time), [its aria-busy then, the length of its text then].
window.busyStates = [];
const transcript = document.getElementById('transcript');
new MutationObserver(() => {
  window.busyStates.push([transcript.getAttribute('aria-busy'), transcript.textContent.length]);
}).observe(transcript, {childList: true, subtree: true, characterData: true, attributes: true,
                        attributeFilter: ['aria-busy']});
