// Run before the page's own script: the program's runs held at the run
// gate from the moment the page gives its hooks (web/README.md), so its
// start waits, as on a phone on which the module compiles and the program
// starts slowly. Each run is held on its own (hold_each.js).
// uses: hold_each
let hooks;
Object.defineProperty(window, 'tradecalcTestHooks', {
  configurable: true,
  get: () => hooks,
  set: (value) => {
    hooks = value;
    holdEach(hooks);
  },
});
