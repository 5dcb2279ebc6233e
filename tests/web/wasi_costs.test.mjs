// What the page's WASI runner (web/wasi_run.js) copies for a pass of the
// dialogue, counted, not timed, under Node's test runner on the page's own
// module: a pass (a market line and a trade line, each sent as an Enter
// sends it) must cost the same bytes after 5,000 passes as after 1,000, or
// the console slows as a session goes on. Counted from outside the runner,
// which is left as it is:
// - into the module: what each read hands the program (its count of bytes);
// - out of the module: what the program writes to standard output;
// - within the runner's buffers: every copy into a typed array or buffer
//   made while a pass runs (set(), slice(), from(), a typed array made of
//   another or of an array): the output's copy out of memory, and any
//   buffer grown or copied;
// - the stack Asyncify saves at the read where the program waits.
// And the copies of a pass as the console makes it (web/console_runs.js:
// each Enter's line encoded, sent, and its output cut into pieces), the
// same at both lengths: what the console keeps of the session, it must not
// copy whole at each line.
// A cost that differs fails, saying which and by how much.
//
//   TRADECALC_MODULE=build-wasm/web/tradecalc-page.wasm node --test tests/web/wasi_costs.test.mjs
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { ConsoleRuns } from "../../web/console_runs.js";
import { startProgram } from "../../web/wasi_run.js";

const MODULE_PATH = process.env.TRADECALC_MODULE;
if (!MODULE_PATH) throw new Error("set TRADECALC_MODULE to tradecalc-page.wasm");
const wasmModule = new WebAssembly.Module(readFileSync(MODULE_PATH));
const LENGTHS = [1000, 5000];
const encoder = new TextEncoder();
const PASS = ["1\n", "7.04,7.25,1000\n"].map((line) => encoder.encode(line));

// The typed arrays, each of which copies what it is made of unless that is
// a buffer (a view on it copies nothing).
const TYPED_ARRAYS = ["Int8Array", "Uint8Array", "Uint8ClampedArray", "Int16Array", "Uint16Array", "Int32Array",
                      "Uint32Array", "Float32Array", "Float64Array", "BigInt64Array", "BigUint64Array"];

// Every copy into a typed array or an ArrayBuffer made while `run` runs, in
// bytes copied: set(), slice(), from(), and a typed array made of another
// or of an array. The runner looks each name up as it runs, so it meets the
// counting ones. `run` may return a promise, which is awaited (nothing else
// runs meanwhile).
async function copiedBytesDuring(run) {
  const typedArray = Object.getPrototypeOf(Uint8Array);  // the constructors' own prototype
  const undo = [];
  let bytes = 0;
  const replace = (owner, name, counted) => {
    const original = owner[name];
    owner[name] = counted(original);
    undo.push(() => {
      owner[name] = original;
    });
  };
  const countingCopy = (original) => function (...args) {
    const copy = Reflect.apply(original, this, args);
    bytes += copy.byteLength;
    return copy;
  };
  replace(typedArray.prototype, "set", (original) => function (source, offset) {
    bytes += (source.length || 0) * this.BYTES_PER_ELEMENT;
    return Reflect.apply(original, this, [source, offset]);
  });
  replace(typedArray.prototype, "slice", countingCopy);
  replace(ArrayBuffer.prototype, "slice", countingCopy);
  replace(typedArray, "from", countingCopy);
  for (const name of TYPED_ARRAYS) {
    replace(globalThis, name, (original) => new Proxy(original, {
      construct(target, args, newTarget) {
        const made = Reflect.construct(target, args, newTarget === globalThis[name] ? target : newTarget);
        if (typeof args[0] === "object" && args[0] !== null && !(args[0] instanceof ArrayBuffer)) {
          bytes += made.byteLength;
        }
        return made;
      },
    }));
  }
  try {
    await run();
  } finally {
    for (const restore of undo.reverse()) restore();
  }
  return bytes;
}

// A session whose reads and writes are tallied into `tally`.
async function countedSession(tally) {
  const session = await startProgram(wasmModule);
  const { fd_read: read, fd_write: write } = session;
  session.fd_read = function (fd, iovs, count, readOut) {
    const result = read.call(this, fd, iovs, count, readOut);
    if (!this.waiting) tally.intoModule += this.words[readOut >>> 2];
    return result;
  };
  session.fd_write = function (fd, iovs, count, writtenOut) {
    const before = this.outputLength;
    const result = write.call(this, fd, iovs, count, writtenOut);
    tally.outOfModule += this.outputLength - before;
    return result;
  };
  return session;
}

// The costs of one pass: its two lines, each sent alone.
async function passCosts(session, tally) {
  tally.intoModule = 0;
  tally.outOfModule = 0;
  let asyncifyStack = 0;
  const withinRunner = await copiedBytesDuring(() => {
    for (const line of PASS) {
      session.send(line, false);
      asyncifyStack += session.words[session.asyncifyData >>> 2] - (session.asyncifyData + 8);
    }
  });
  return { intoModule: tally.intoModule, outOfModule: tally.outOfModule, withinRunner, asyncifyStack };
}

test("a pass copies the same bytes after 5,000 passes as after 1,000", { timeout: 120000 }, async () => {
  const tally = { intoModule: 0, outOfModule: 0 };
  const session = await countedSession(tally);
  session.send(new Uint8Array(0), false);
  const found = {};
  for (let pass = 1; pass <= LENGTHS[LENGTHS.length - 1]; ++pass) {
    const costs = await passCosts(session, tally);
    if (LENGTHS.includes(pass)) found[pass] = costs;
  }
  const [early, late] = LENGTHS.map((length) => found[length]);
  assert.ok(early.intoModule > 0 && early.outOfModule > 0 && early.withinRunner > 0 && early.asyncifyStack > 0,
            `a cost not counted at all: ${JSON.stringify(early)}`);
  const problems = Object.keys(early).filter((cost) => late[cost] !== early[cost]).map((cost) =>
    `${cost}: ${early[cost]} bytes a pass after ${LENGTHS[0]} passes, ${late[cost]} after ${LENGTHS[1]} ` +
    `(${(late[cost] / early[cost]).toFixed(2)} times)`);
  assert.deepEqual(problems, []);
});

test("a pass through the console's runs copies the same bytes after 5,000 passes as after 1,000",
     { timeout: 120000 }, async () => {
  let shown = () => {};
  const runs = new ConsoleRuns(async () => wasmModule, {
    coming: () => {},
    shown: (run) => shown(run),
    failed: (error) => {
      throw error;
    },
  });
  // Each line sent as Enter sends it, the next once the run before is shown.
  const sent = async (lines) => {
    for (const line of lines) {
      const shownNow = new Promise((resolve) => {
        shown = resolve;
      });
      if (line === null) runs.begin();
      else runs.send([line], false);
      await shownNow;
    }
  };
  await sent([null]);
  const lines = PASS.map((bytes) => new TextDecoder().decode(bytes).trimEnd());
  const found = {};
  for (let pass = 1; pass <= LENGTHS[LENGTHS.length - 1]; ++pass) {
    if (LENGTHS.includes(pass)) found[pass] = await copiedBytesDuring(() => sent(lines));
    else await sent(lines);
  }
  const [early, late] = LENGTHS.map((length) => found[length]);
  assert.ok(early > 0, "no copy counted in a pass");
  assert.equal(late, early, `a pass copies ${early} bytes after ${LENGTHS[0]} passes, ${late} after ${LENGTHS[1]} ` +
               `(${(late / early).toFixed(2)} times)`);
});
