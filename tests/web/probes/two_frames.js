// Resolves once the page has drawn two frames from now: the first may
// already have been under way when the call came.
return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));
