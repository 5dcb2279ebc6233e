// holdEach(hooks): every run of the program from now on held at the run
// gate on its own, through the page's `hooks` (window.tradecalcTestHooks):
// window.releaseRun() lets the oldest held go, window.heldRuns() counts
// those held and not let go, window.releaseRuns() lets them all go and
// holds no more.
function holdEach(hooks) {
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
  // The run let go waits on the latest hold when no other run has come
  // since: holding anew first keeps the next run held too.
  window.releaseRun = () => {
    const release = waiting.shift();
    if (release === releaseLatest) hold();
    release();
  };
  window.releaseRuns = () => {
    releaseLatest();
    waiting.splice(0).forEach((release) => release());
  };
  hold();
}
