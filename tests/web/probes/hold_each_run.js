// The program's runs from now on held at the run gate, each on its own
// (hold_each.js), in a page already started.
// uses: hold_each
holdEach(window.tradecalcTestHooks);
