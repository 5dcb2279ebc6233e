// Counts what the page's code asks of WebAssembly, with no help from that
// code: every instantiation of a module, every call an instance makes to a
// function it imports, and every call made to a function it exports (such
// as _start, once a run), by name. Wraps WebAssembly.instantiate and
// WebAssembly.Instance while counting; stop() puts them back. For Node (a
// CommonJS module) and for a page (a script that sets window.hostCalls).
//   const counts = start(); ...run the page's code...; stop(counts)
//   -> {instantiations: N, calls: {fd_read: N, ...}, exports: {_start: N, ...}}
"use strict";
(function () {
  const original = { instantiate: WebAssembly.instantiate, Instance: WebAssembly.Instance };

  function counted(entries, tally, name) {
    return typeof entries[name] !== "function" ? entries[name] : function (...args) {
      tally[name] = (tally[name] || 0) + 1;
      return entries[name].apply(this, args);
    };
  }

  function countedImports(imports, counts) {
    const wrapped = {};
    for (const [moduleName, entries] of Object.entries(imports || {})) {
      wrapped[moduleName] = {};
      for (const name of Object.keys(entries)) wrapped[moduleName][name] = counted(entries, counts.calls, name);
    }
    return wrapped;
  }

  // An instance whose exports are counted: the same memory, the functions wrapped.
  function countedInstance(instance, counts) {
    const exports = {};
    for (const name of Object.keys(instance.exports)) exports[name] = counted(instance.exports, counts.exports, name);
    return { exports };
  }

  function start() {
    const counts = { instantiations: 0, calls: {}, exports: {} };
    WebAssembly.instantiate = async function (source, imports) {
      ++counts.instantiations;
      const made = await original.instantiate.call(WebAssembly, source, countedImports(imports, counts));
      if (made instanceof original.Instance) return countedInstance(made, counts);
      return { module: made.module, instance: countedInstance(made.instance, counts) };
    };
    WebAssembly.Instance = function (module, imports) {
      ++counts.instantiations;
      return countedInstance(new original.Instance(module, countedImports(imports, counts)), counts);
    };
    return counts;
  }

  function stop(counts) {
    WebAssembly.instantiate = original.instantiate;
    WebAssembly.Instance = original.Instance;
    return counts;
  }

  if (typeof module !== "undefined") module.exports = { start, stop };
  else window.hostCalls = { start, stop };
})();
