// The next WebAssembly step arguments[0] ("compile", or "instantiate": every
// run of the program starts with it) fails as a run out of memory does; the
// ones after it are as before. Run in the page, or set before its script.
const step = arguments[0];
const original = WebAssembly[step];
WebAssembly[step] = () => {
  WebAssembly[step] = original;
  return Promise.reject(new RangeError(
    'WebAssembly.' + step + '(): Out of memory: Cannot allocate Wasm memory for new instance'));
};
