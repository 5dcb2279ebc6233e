// The next runs wait before they start, until released: the program's
// every run starts with instantiating its module.
const instantiate = WebAssembly.instantiate;
window.heldRuns = [];
window.releaseRuns = () => {
  WebAssembly.instantiate = instantiate;
  for (const release of window.heldRuns) release();
};
WebAssembly.instantiate = (...args) =>
  new Promise((resolve) => window.heldRuns.push(() => resolve(instantiate(...args))));
