// The console's runs (web/console_runs.js) under Node's test runner, driving
// the page's own module, against the native program: what the runs show,
// each line's echo and then the output that line brought, must be the
// screen of a GBK console typed into, after every run. The native program's
// output when it waits after some whole lines is its output when the input
// ends there: it stops at the first read that finds nothing, writing no more.
// - random groupings of lines, pasted and typed, some held back as on a
//   phone too slow to keep up, so that runs queue;
// - Ctrl-D with text on the line: that text goes first, with no line end;
// - the end of input while runs still wait: they run first, and nothing is
//   sent after it;
// - lines and the end sent while the program starts: they run after it;
// - start again after a failure, with lines still waiting: they never reach
//   the new program, nor the listener.
//
//   TRADECALC_NATIVE=build-dev/tradecalc TRADECALC_MODULE=build-wasm/web/tradecalc-page.wasm \
//     node --test tests/web/console_runs.test.mjs
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { ConsoleRuns } from "../../web/console_runs.js";
import { failRuns, holdRuns } from "../../web/wasi_run.js";
import { seeded } from "./seeded.mjs";

const HERE = dirname(fileURLToPath(import.meta.url));
const PYTHON = process.env.TRADECALC_PYTHON || "python3";
const NATIVE = process.env.TRADECALC_NATIVE;
const MODULE_PATH = process.env.TRADECALC_MODULE;
if (!NATIVE || !MODULE_PATH) {
  throw new Error("set TRADECALC_NATIVE to a native build's tradecalc and TRADECALC_MODULE to tradecalc-page.wasm");
}
const wasmModule = new WebAssembly.Module(readFileSync(MODULE_PATH));
const TEST_LIMIT = { timeout: 120000 };

// ---- The native program as a GBK console shows it -----------------------------
// native.py, the browser tests' oracle, tells what the native program has
// written when it waits for input after some lines, and encodes them as a
// GBK console sends them, with Python's own codec rather than the page's.
const NATIVE_WAITING = String.raw`
import json, sys
sys.path.insert(0, sys.argv[1])
from native import gbk, output_at_end, output_when_waiting
request = json.load(sys.stdin)
lines = [gbk(line) for line in request["lines"]]
sent = b""
waiting = [output_when_waiting(sys.argv[2], sent).hex()]
for line in lines:
    sent += line + b"\n"
    waiting.append(output_when_waiting(sys.argv[2], sent).hex())
end = None
if request["last"] is not None:
    output, status = output_at_end(sys.argv[2], sent + gbk(request["last"]))
    end = [gbk(request["last"]).hex(), output.hex(), status]
json.dump({"lines": [line.hex() for line in lines], "waiting": waiting, "end": end}, sys.stdout)
`;
const gbk = new TextDecoder("gbk");
const fromHex = (hex) => Buffer.from(hex, "hex");

// The screens of a GBK console as `lines` are typed with Enter: screens[k]
// after the first k, the first prompt at 0, each line echoed before what it
// brought. With `last`, that text and the end of input then: ended
// {screen, status}.
function nativeScreens(lines, last = null) {
  const done = spawnSync(PYTHON, ["-c", NATIVE_WAITING, HERE, NATIVE],
                         { input: JSON.stringify({ lines, last }), maxBuffer: 1 << 26 });
  if (done.status !== 0) throw new Error("native.py failed: " + done.stderr);
  const { lines: sent, waiting, end } = JSON.parse(done.stdout);
  const output = waiting.map(fromHex);
  let screen = gbk.decode(output[0]);
  const screens = [screen];
  sent.forEach((hex, index) => {
    screen += gbk.decode(fromHex(hex)) + "\n" + gbk.decode(output[index + 1].subarray(output[index].length));
    screens.push(screen);
  });
  if (end === null) return { screens, ended: null };
  const [lastHex, endOutput, status] = end;
  const rest = fromHex(endOutput).subarray(output[output.length - 1].length);
  return { screens, ended: { screen: screen + gbk.decode(fromHex(lastHex)) + gbk.decode(rest), status } };
}

// Lines a person types: market numbers good and bad, trade lines whole,
// spread over lines and typed ahead, junk, Chinese, full-width commas, a
// character GBK lacks.
const VOCABULARY = [
  "1", "2", "3", "0", "-1", "+2", "1.5", "7.04,7.25,1000", "7.04, 7.25, 2000", "10,20,100", "9.99,8.88,500",
  "7.04,", "7.25,1000", "", "abc", "x,y,z", "-", "1 7.04,7.25,1000 2", "0.01,0.02,1", "1e3,2e3,5", "中文",
  "7.04，7.25，1000", "ÿ1",
];

// ---- The runs, and what they tell ---------------------------------------------
// ConsoleRuns on the page's module with a listener that keeps what it is
// told: `events` in order, the text shown so far, and a way to wait until a
// condition on them holds.
function watchedRuns() {
  const events = [];
  let wake = () => {};
  const tell = (event) => {
    events.push(event);
    wake();
  };
  const runs = new ConsoleRuns(async () => wasmModule, {
    coming: () => tell({ kind: "coming" }),
    shown: (run) => tell({ kind: "shown", ...run }),
    failed: (error, pieces) => tell({ kind: "failed", error, pieces }),
  });
  const told = () => events.filter((event) => event.kind !== "coming");
  return {
    runs,
    events,
    told,
    // Runs held back (holdRuns' onHeld), counted and waited for like the rest.
    held: 0,
    onHeld() {
      ++this.held;
      wake();
    },
    // The text of every piece shown since event `from`.
    shown: (from = 0) => events.slice(from).flatMap((event) => event.pieces || []).map((piece) => piece.text).join(""),
    async until(condition) {
      while (!condition()) await new Promise((resolve) => (wake = resolve));
    },
  };
}

// Begins a dialogue and waits for its first prompt.
async function begun(view) {
  const from = view.told().length;
  view.runs.begin();
  await view.until(() => view.told().length > from);
}

// ---- The checks -----------------------------------------------------------------
const SEEDS = 12;
const LINES_PER_DIALOGUE = 40;

test("random groupings of lines: after every run the screen is a GBK console's", TEST_LIMIT, async () => {
  for (let seed = 1; seed <= SEEDS; ++seed) {
    const next = seeded(seed);
    const lines = Array.from({ length: LINES_PER_DIALOGUE }, () => VOCABULARY[Math.floor(next() * VOCABULARY.length)]);
    const { screens } = nativeScreens(lines);
    const view = watchedRuns();
    await begun(view);
    // Groups of one to six lines (one line: Enter; more: a paste), a stretch
    // of them now and then held back until the last of it is sent.
    const groupEnds = [];
    let release = null;
    for (let at = 0; at < lines.length;) {
      if (release === null && next() < 0.3) release = holdRuns(() => {});
      const size = Math.min(lines.length - at, 1 + Math.floor(next() * 6));
      assert.ok(view.runs.send(lines.slice(at, at + size), false));
      at += size;
      groupEnds.push(at);
      if (release !== null && (next() < 0.4 || at === lines.length)) {
        release();
        release = null;
      }
    }
    await view.until(() => view.told().length === groupEnds.length + 1);
    const told = view.told();
    const coming = view.events.filter((event) => event.kind === "coming").length;
    assert.equal(coming, told.length, `seed ${seed}: a run was told to come and never shown, or the other way`);
    assert.deepEqual(told.map((event) => [event.kind, event.status, event.first]),
                     told.map((_, index) => ["shown", null, index === 0]), `seed ${seed}: what the runs told`);
    // The text shown by the end of each run is the console's screen after
    // that run's last line.
    let text = "";
    told.forEach((event, index) => {
      text += event.pieces.map((piece) => piece.text).join("");
      const through = index === 0 ? 0 : groupEnds[index - 1];
      assert.equal(text, screens[through], `seed ${seed}: the screen after run ${index} (line ${through})`);
    });
  }
});

// [lines typed with Enter, the text on the line at Ctrl-D]: the README's
// example (a sign with nothing after it, then the end), a trade line cut
// short after its comma, a whole trade on the line, an empty line.
const CTRL_D_CASES = [
  [["1"], "-"], [["1", "7.04,7.25,"], "1000"], [["2"], "7.04,7.25,1000"], [["2", "7.04,7.25,1000"], ""],
  [[], "1 7.04,7.25,1000"],
];

test("Ctrl-D with text on the line: that text first, with no line end, then the end", TEST_LIMIT, async () => {
  for (const [typed, onLine] of CTRL_D_CASES) {
        const { ended } = nativeScreens(typed, onLine);
    const view = watchedRuns();
    await begun(view);
    for (const text of typed) view.runs.send([text], false);
    assert.ok(view.runs.send([onLine], true), "the end of input was not taken");
    await view.until(() => view.told().length === typed.length + 2);
    const last = view.told().at(-1);
    assert.deepEqual(last.pieces[0], { text: onLine, echo: true }, `${onLine}: the echo of the text on the line`);
    assert.equal(view.shown(), ended.screen, `${JSON.stringify(typed)} then ${JSON.stringify(onLine)}: the screen`);
    assert.equal(last.status, ended.status, "the exit status");
  }
});

test("the end of input while runs still wait: they go first; nothing is sent after it", TEST_LIMIT, async () => {
  const lines = ["1", "7.04,7.25,1000", "2", "7.04,", "7.25,3000"];
  const { ended } = nativeScreens(lines, "1");
  const view = watchedRuns();
  await begun(view);
  const release = holdRuns(() => view.onHeld());
  view.runs.send(lines.slice(0, 2), false);
  view.runs.send([lines[2]], false);
  view.runs.send(lines.slice(3), false);
  assert.ok(view.runs.send(["1"], true), "the end of input was not taken");
  // A line after the end, and the end again: not sent, nothing queued.
  assert.equal(view.runs.send(["2"], false), false, "a line was sent after the end of input");
  assert.equal(view.runs.send(["2"], true), false, "the end of input was sent twice");
  await view.until(() => view.held > 0);
  release();
  await view.until(() => view.told().length === 5);
  assert.equal(view.events.filter((event) => event.kind === "coming").length, 5, "runs queued after the end");
  assert.deepEqual(view.told().map((event) => event.status), [null, null, null, null, ended.status]);
  assert.equal(view.shown(), ended.screen);
});

// Lines and the end of input sent before the first prompt is shown (the
// button 结束输入 takes a click while the program starts): they run after
// the start, in the order sent; with the start held at the run gate, as on
// a slow phone, and not.
test("lines sent while the program starts: they run after it, in order", TEST_LIMIT, async () => {
  const lines = ["2", "7.04,7.25,1000"];
  const { ended } = nativeScreens(lines, "1");
  for (const held of [false, true]) {
    const view = watchedRuns();
    const release = held ? holdRuns(() => view.onHeld()) : () => {};
    try {
      view.runs.begin();
      view.runs.send(lines, false);
      assert.ok(view.runs.send(["1"], true), "the end of input was not taken");
      if (held) await view.until(() => view.held > 0);
      release();
      await view.until(() => view.told().length === 3);
      assert.deepEqual(view.told().map((event) => [event.kind, event.first, event.status]),
                       [["shown", true, null], ["shown", false, null], ["shown", false, ended.status]],
                       `held ${held}: what the runs told`);
      assert.equal(view.shown(), ended.screen, `held ${held}: the screen`);
    } finally {
      release();
    }
  }
});

test("start again after a failure, with lines still waiting: the new program gets none of them", TEST_LIMIT,
     async () => {
  const view = watchedRuns();
  await begun(view);
  const release = holdRuns(() => view.onHeld());
  failRuns(new RangeError("out of memory"), 1);
  try {
    view.runs.send(["1"], false);  // fails at once
    view.runs.send(["2", "7.04,7.25,1000"], false);
    view.runs.send(["1"], false);
    await view.until(() => view.told().length === 2 && view.held > 0);
    assert.deepEqual(view.told()[1].pieces, [{ text: "1\n", echo: true }], "the failed run's echo");
    const from = view.events.length;
    view.runs.begin();
    release();
    await view.until(() => view.told().some((event, index) => index >= 2 && event.first));
    const lines = ["2", "7.04,7.25,1000"];
    for (const text of lines) view.runs.send([text], false);
    await view.until(() => view.events.slice(from).filter((event) => event.kind === "shown").length === 3);
    assert.deepEqual(view.events.slice(from).map((event) => event.kind),
                     ["coming", "shown", "coming", "coming", "shown", "shown"], "what the runs told after start again");
    assert.equal(view.shown(from), nativeScreens(lines).screens[2], "the screen after start again");
  } finally {
    release();
    failRuns(null, 0);
  }
});
