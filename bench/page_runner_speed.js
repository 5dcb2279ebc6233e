// The page's runner under Node, timed and counted, for bench/page_speed.py:
// the page's own code (web/), loaded as the page tests load it, on passes
// read from a file. Every instantiation of the module and every call it makes
// to the page's WASI functions is counted by wrapping WebAssembly's own
// instantiate, so the counts need no help from the code they count.
//   node page_runner_speed.js MODULE PASSES_FILE REPEATS
// writes one JSON object: the median milliseconds of a run on the whole file
// (the input ended) and on no input, the passes in the file, and the host
// calls and instantiations of one run on the whole file, by name.
"use strict";
const fs = require("fs");
const path = require("path");
const { performance } = require("perf_hooks");
const { pathToFileURL } = require("url");
const counting = require("../tests/web/host_calls.js");

// The page's runner, its own module: a run on `input` with its end after it,
// from the program's start.
const importPage = (name) => import(pathToFileURL(path.join(__dirname, "..", "web", name)).href);
const pageRunner = {
  runEnded: async (module, input) => (await pageRunner.startProgram(module)).send(input, true),
};

async function medianMs(repeats, run) {
  const times = [];
  for (let i = 0; i < repeats; ++i) {
    const start = performance.now();
    await run();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[times.length >> 1];
}

async function main() {
  ({ startProgram: pageRunner.startProgram } = await importPage("wasi_run.js"));
  const [modulePath, passesPath, repeatsText] = process.argv.slice(2);
  const module = new WebAssembly.Module(fs.readFileSync(modulePath));
  const input = new Uint8Array(fs.readFileSync(passesPath));
  const passes = input.reduce((lines, byte) => lines + (byte === 0x0a), 0) / 2;
  const repeats = Number(repeatsText);
  const counts = counting.start();
  await pageRunner.runEnded(module, input);
  const calls = counting.stop(counts);
  // Warm-up, then the timed runs: with input, and with none (start and end).
  await medianMs(3, () => pageRunner.runEnded(module, input));
  const whole = await medianMs(repeats, () => pageRunner.runEnded(module, input));
  const empty = await medianMs(repeats, () => pageRunner.runEnded(module, new Uint8Array(0)));
  process.stdout.write(JSON.stringify({ whole, empty, passes, calls }));
}

main();
