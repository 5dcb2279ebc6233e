// Run before the page's own script: the program's runs held at the run
// gate from the moment the page gives its hooks (web/README.md), so its
// start waits, as on a phone on which the module compiles and the program
// starts slowly. Each run is held on its own: window.releaseRun() lets the
// oldest held go, window.heldRuns() counts those held and not let go,
// window.releaseRuns() lets them all go and holds no more.
let hooks;
let holding = true;
let releaseLatest = null;  // the latest hold's: the run that came to it waits on it
const waiting = [];
// The gate calls a hold's onHeld, then the run waits on the hold current
// then: holding again inside onHeld gives each run a hold of its own.
const hold = () => {
  releaseLatest = hooks.holdRuns(() => {
    hold();
    waiting.push(releaseLatest);
  });
};
window.heldRuns = () => waiting.length;
window.releaseRun = () => waiting.shift()();
window.releaseRuns = () => {
  holding = false;
  releaseLatest();
  waiting.splice(0).forEach((release) => release());
};
Object.defineProperty(window, 'tradecalcTestHooks', {
  configurable: true,
  get: () => hooks,
  set: (value) => {
    hooks = value;
    if (holding) hold();
  },
});
