// The form's field arguments[0] given the text arguments[1] (a trade whose
// break-even price the page has not found yet), with every run of the
// program that follows seen through the run gate as it starts, and the
// page's frames counted. Resolves, once the break-even price is shown, to
// one entry a run: {frame: the frames begun by then, answeredIn: the frame
// count when the answer lines went in (null: not yet), taskBetween: whether
// a task posted as the run before it started has run since}.
// uses: input_text
const hooks = window.tradecalcTestHooks;
const result = document.getElementById('result');
const breakEven = document.getElementById('break-even');
return new Promise((done) => {
  const runs = [];
  let frames = 0;
  let answeredIn = null;
  let taskBetween = true;
  let watching = true;
  const tick = () => {
    ++frames;
    if (watching) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  // The gate's onHeld runs before the run may go; it is let go in a
  // microtask (the run waits on the hold it found) and the gate held again
  // for the next run, which comes a task later at the soonest.
  const hold = () => {
    const release = hooks.holdRuns(() => {
      runs.push({frame: frames, answeredIn, taskBetween});
      taskBetween = false;
      const channel = new MessageChannel();
      channel.port1.onmessage = () => { taskBetween = true; };
      channel.port2.postMessage(null);
      queueMicrotask(() => {
        release();
        if (watching) hold();
      });
    });
    return release;
  };
  let release = hold();
  const observer = new MutationObserver(() => {
    if (answeredIn === null && result.textContent !== '') answeredIn = frames;
    if (breakEven.textContent !== '') {
      watching = false;
      observer.disconnect();
      hooks.holdRuns(() => {})();
      done(runs);
    }
  });
  observer.observe(document.getElementById('answers'), {childList: true, subtree: true, characterData: true});
  input_text(arguments[0], arguments[1]);
});
