// The next arguments[0] runs (every run from now on, when not given) fail as
// a run out of memory does, through the page's own hook, on which every run
// of the program waits. Runs after them are as before.
tradecalcTestHooks.failRuns(new RangeError('WebAssembly.Memory.grow(): Out of memory: Maximum memory size exceeded'),
                            arguments[0] ?? Infinity);
