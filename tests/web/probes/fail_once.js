// Set before the page's script runs: the first WebAssembly step arguments[0]
// ("compile", or "instantiate", the program's start) fails as one out of
// memory does; the ones after it are as before.
const step = arguments[0];
const original = WebAssembly[step];
WebAssembly[step] = () => {
  WebAssembly[step] = original;
  return Promise.reject(new RangeError(
    'WebAssembly.' + step + '(): Out of memory: Cannot allocate Wasm memory for new instance'));
};
