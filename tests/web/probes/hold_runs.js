// The next runs wait before they start, until window.releaseRuns(), through
// the page's own hook: every run of the program waits on it. Each run held
// is counted in window.heldRuns.
window.heldRuns = [];
window.releaseRuns = tradecalcTestHooks.holdRuns(() => window.heldRuns.push(true));
