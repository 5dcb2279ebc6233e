// Every run from now on fails as a run out of memory does: its module does
// not instantiate.
WebAssembly.instantiate = () => Promise.reject(new RangeError(
  'WebAssembly.instantiate(): Out of memory: Cannot allocate Wasm memory for new instance'));
