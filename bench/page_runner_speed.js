// The page's runner under Node, timed and counted, for bench/page_speed.py:
// the page's own code (web/), its own module, on passes read from a file.
// Every instantiation of the module and every call it makes to the page's
// WASI functions is counted by host_calls.js, which wraps WebAssembly's own
// instantiate, so the counts need no help from the code they count.
//   node page_runner_speed.js MODULE PASSES_FILE REPEATS
// writes one JSON object, the times the median milliseconds of REPEATS:
//   sent: the passes sent to a program started before and waiting, as the
//     page sends lines (sentNone: the same with no input);
//   fresh: the program started, and run on the passes to the end of input
//     (freshNone: on no input);
// with the passes in the file, and the host calls and instantiations of
// one fresh run, by name.
"use strict";
const fs = require("fs");
const path = require("path");
const { performance } = require("perf_hooks");
const { pathToFileURL } = require("url");
const counting = require("../tests/web/host_calls.js");

const importPage = (name) => import(pathToFileURL(path.join(__dirname, "..", "web", name)).href);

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
  const { startProgram } = await importPage("wasi_run.js");
  const [modulePath, passesPath, repeatsText] = process.argv.slice(2);
  const module = new WebAssembly.Module(fs.readFileSync(modulePath));
  const input = new Uint8Array(fs.readFileSync(passesPath));
  const none = new Uint8Array(0);
  const passes = input.reduce((lines, byte) => lines + (byte === 0x0a), 0) / 2;
  const repeats = Number(repeatsText);
  const runFresh = async (bytes) => (await startProgram(module)).send(bytes, true);

  const counts = counting.start();
  await runFresh(input);
  const calls = counting.stop(counts);

  const waiting = await startProgram(module);
  waiting.send(none, false);
  // Warm-up: V8 compiles the module quickly first, and well once it is hot.
  await medianMs(30, () => waiting.send(input, false));
  const sent = await medianMs(repeats, () => waiting.send(input, false));
  const sentNone = await medianMs(repeats, () => waiting.send(none, false));
  await medianMs(30, () => runFresh(input));
  const fresh = await medianMs(repeats, () => runFresh(input));
  const freshNone = await medianMs(repeats, () => runFresh(none));
  process.stdout.write(JSON.stringify({ sent, sentNone, fresh, freshNone, passes, calls }));
}

main();
