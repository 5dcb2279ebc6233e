// Counts what the page's code asks of WebAssembly, with no help from that
// code: every instantiation of a module, and every call the instance makes
// to a function it imports, by the import's name. Wraps WebAssembly's own
// instantiate and Instance while counting; stop() puts them back.
//   const counts = start(); ...run the page's code...; stop(counts)
//   -> {instantiations: N, calls: {fd_read: N, fd_write: N, ...}}
"use strict";

const original = { instantiate: WebAssembly.instantiate, Instance: WebAssembly.Instance };

function countedImports(imports, counts) {
  const counted = {};
  for (const [moduleName, entries] of Object.entries(imports || {})) {
    counted[moduleName] = {};
    for (const [name, value] of Object.entries(entries)) {
      counted[moduleName][name] = typeof value !== "function" ? value : function (...args) {
        counts.calls[name] = (counts.calls[name] || 0) + 1;
        return value.apply(this, args);
      };
    }
  }
  return counted;
}

function start() {
  const counts = { instantiations: 0, calls: {} };
  WebAssembly.instantiate = function (source, imports) {
    ++counts.instantiations;
    return original.instantiate.call(WebAssembly, source, countedImports(imports, counts));
  };
  WebAssembly.Instance = function (module, imports) {
    ++counts.instantiations;
    return new original.Instance(module, countedImports(imports, counts));
  };
  return counts;
}

function stop(counts) {
  WebAssembly.instantiate = original.instantiate;
  WebAssembly.Instance = original.Instance;
  return counts;
}

module.exports = { start, stop };
