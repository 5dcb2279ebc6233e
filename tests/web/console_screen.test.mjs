// The console's screen (web/console_screen.js and the plan it follows,
// web/transcript_plan.js) under Node's test runner, drawing on a stand-in
// for the page's transcript, with frames given when the test says. Every
// line is numbered, so that the transcript's text, read back, shows a line
// lost, doubled or out of order. After every frame:
// - the chunks on screen are in the order they were made, none twice, and
//   the newest is among them (where the person looks);
// - the transcript is busy exactly while a run is to come or a chunk still
//   waits, and once all is in, what it shows is every piece in order.
// Runs bring lines at and around the 1,024-line chunk edge, in one piece
// and in many, and frames come after many runs or after each; a chunk
// holding the edge's lines is closed by the next output. Start again
// with a frame still asked for and chunks still waiting: none of them comes
// into the new transcript.
//
//   node --test tests/web/console_screen.test.mjs
import assert from "node:assert/strict";
import { test } from "node:test";

import { ConsoleScreen } from "../../web/console_screen.js";
import { CHUNK_LINES } from "../../web/transcript_plan.js";
import { seeded } from "./seeded.mjs";

// ---- A stand-in for the page ------------------------------------------------------
// A screen on a surface that keeps its chunks as plain objects in an array,
// its frames asked for until frame() gives them, and what each frame put in.
function fakeScreen() {
  const page = { transcript: [], made: [], busy: null, frames: [], perFrame: [] };
  let putIn = null;
  const surface = {
    newChunk: () => {
      const chunk = { id: page.made.length, texts: [], closed: false };
      page.made.push(chunk);
      return chunk;
    },
    add: (chunk, part) => chunk.texts.push(part.text),
    close: (chunk) => {
      chunk.closed = true;
    },
    append: (chunks) => {
      for (const chunk of chunks) place(chunk, page.transcript.length);
    },
    insertBefore: (chunk, before) => {
      const at = page.transcript.indexOf(before);
      assert.ok(at >= 0, `chunk ${chunk.id} to go in before chunk ${before.id}, which is not on screen`);
      place(chunk, at);
    },
    clear: () => {
      page.transcript = [];
    },
    setBusy: (busy) => {
      page.busy = busy;
    },
    reveal: () => {},
  };
  function place(chunk, at) {
    assert.ok(!page.transcript.includes(chunk), `chunk ${chunk.id} put on screen twice`);
    page.transcript.splice(at, 0, chunk);
    if (putIn !== null) putIn.push(chunk.id);
  }
  const screen = new ConsoleScreen(surface, (callback) => page.frames.push(callback));
  return {
    screen,
    page,
    text: () => page.transcript.map((chunk) => chunk.texts.join("")).join(""),
    // Runs the frames asked for so far (not those they ask for); what they put in.
    frame() {
      putIn = [];
      for (const callback of page.frames.splice(0)) callback();
      page.perFrame.push(putIn);
      putIn = null;
    },
  };
}

// ---- Runs of numbered lines -------------------------------------------------------
// A run's pieces: for each [echo lines, output lines, an unfinished line
// after them or not], the echo "e<n>\n" lines and the output "o<n>\n" lines,
// numbered on from `counter`.
function runPieces(counter, parts) {
  const pieces = [];
  for (const [echoLines, outputLines, unfinished] of parts) {
    for (let i = 0; i < echoLines; ++i) pieces.push({ text: `e${counter.next++}\n`, echo: true });
    let text = "";
    for (let i = 0; i < outputLines; ++i) text += `o${counter.next++}\n`;
    if (unfinished) text += `prompt${counter.next++}: `;
    if (text !== "") pieces.push({ text, echo: false });
  }
  return pieces;
}

// The checks after a frame: `sent` all the pieces shown so far, `awaited`
// the runs still to come.
function frameProblems(view, sent, awaited) {
  const problems = [];
  const ids = view.page.transcript.map((chunk) => chunk.id);
  if (ids.some((id, index) => index > 0 && id <= ids[index - 1])) problems.push(`chunks out of order: ${ids}`);
  const made = view.page.made.length;
  if (made > 0 && !ids.includes(made - 1)) problems.push(`the newest chunk ${made - 1} is not on screen`);
  const allIn = ids.length === made;
  if (view.page.busy !== (awaited > 0 || !allIn)) {
    problems.push(`busy ${view.page.busy} with ${awaited} runs to come and ${made - ids.length} chunks waiting`);
  }
  const whole = sent.map((piece) => piece.text).join("");
  if (allIn && view.text() !== whole) problems.push("all chunks in, but the text is not every piece in order");
  return problems;
}

// The line ends in each closed chunk, in the order they were made.
function closedLines(view) {
  return view.page.made.filter((chunk) => chunk.closed).map((chunk) => chunk.texts.join("").split("\n").length - 1);
}

// Shows `runs` (each a list of parts for runPieces), with `framesAfter[i]`
// frames after run i, then frames until none is asked for; checks after
// every frame. Returns the view.
function play(runs, framesAfter) {
  const view = fakeScreen();
  const counter = { next: 0 };
  const sent = [];
  view.screen.begin();
  runs.forEach(() => view.screen.expectRun());
  let awaited = runs.length;
  const check = () => {
    view.frame();
    const problems = frameProblems(view, sent, awaited);
    assert.deepEqual(problems, [], `after frame ${view.page.perFrame.length}`);
  };
  runs.forEach((parts, index) => {
    const pieces = runPieces(counter, parts);
    sent.push(...pieces);
    view.screen.showRun(pieces, null);
    --awaited;
    for (let i = 0; i < framesAfter[index]; ++i) check();
  });
  for (let frames = 0; view.page.frames.length > 0; ++frames) {
    assert.ok(frames < 100, "the frames never end");
    check();
  }
  assert.equal(view.page.busy, false, "still busy once every run is in");
  assert.equal(view.text(), sent.map((piece) => piece.text).join(""), "the whole transcript");
  return view;
}

// ---- The checks -----------------------------------------------------------------
// Lines in the open chunk by the end of a run, around the edge: one output
// piece of N lines after the prompt, with and without an unfinished line
// after it, alone and after an echo, and the edge crossed by an echo.
const EDGE = [CHUNK_LINES - 2, CHUNK_LINES - 1, CHUNK_LINES, CHUNK_LINES + 1, CHUNK_LINES + 2];

test("one run at and around the chunk edge", () => {
  for (const lines of EDGE) {
    for (const unfinished of [false, true]) {
      play([[[0, 0, true]], [[1, lines, unfinished]]], [1, 1]);
      play([[[0, lines, unfinished], [1, 1, unfinished]]], [1]);
      // The edge reached before the run's last output: a prompt after the
      // line end where the chunk closes starts the next chunk.
      play([[[0, lines, unfinished], [1, 1, true], [1, 1, true]]], [1]);
    }
  }
});

test("runs that reach the edge a line at a time: a paste's echoes and answers", () => {
  for (const lines of EDGE) {
    // Each line's echo, one line of output and the next prompt, as many as
    // bring the chunk to `lines`, then a prompt; again after it.
    const paste = Array.from({ length: Math.floor(lines / 2) }, () => [1, 1, true]);
    play([[...paste, [lines % 2, 0, true]], [[1, 3, true]]], [0, 1]);
    play([paste, [[1, 1, true]], paste], [1, 0, 0]);
  }
});

test("a long paste is cut at the edge: each chunk closed by the answer after its 1,024th line", () => {
  // Each line's echo, then one line of its answer and the next prompt: a
  // chunk reaches the edge on an echo or on an answer, and the answer after
  // closes it, the prompt starting the next.
  const view = play([[[0, 0, true]], Array.from({ length: 5000 }, () => [1, 1, true])],
                    [1, 0]);
  const closed = closedLines(view);
  const cut = closed.slice(0, -1);
  assert.ok(cut.length >= 8 && cut.every((lines) => lines === CHUNK_LINES + 1 || lines === CHUNK_LINES + 2),
            `the chunks hold ${closed} lines`);
});

test("random runs and frames: many chunks, gaps filled over many frames", () => {
  for (let seed = 1; seed <= 40; ++seed) {
    const next = seeded(seed);
    const pick = (most) => Math.floor(next() * (most + 1));
    const runs = Array.from({ length: 1 + pick(12) }, () =>
      Array.from({ length: 1 + pick(4) }, () => [pick(2), next() < 0.3 ? pick(3000) : pick(40), next() < 0.5]));
    play(runs, runs.map(() => (next() < 0.5 ? 0 : pick(3))));
  }
});

test("the frames after a long paste: the newest chunk first, the rest above it, busy until the last", () => {
  const view = play([[[0, 0, true]], Array.from({ length: 4000 }, () => [1, 1, false]).concat([[0, 0, true]])],
                    [1, 0]);
  const [, first, ...later] = view.page.perFrame;
  const newest = view.page.made.length - 1;
  assert.ok(first.includes(newest), "the paste's first frame leaves out its last lines");
  assert.ok(later.length > 0, "a paste of many chunks all laid out in one frame");
});

test("start again with a frame asked for and chunks waiting: none comes into the new transcript", () => {
  const view = fakeScreen();
  const counter = { next: 0 };
  view.screen.begin();
  view.screen.expectRun();
  view.screen.showRun(runPieces(counter, [[0, 3 * CHUNK_LINES, true]]), null);
  view.screen.expectRun();
  view.screen.showRun(runPieces(counter, [[1, 3 * CHUNK_LINES, true]]), null);
  view.frame();
  assert.ok(view.page.frames.length > 0 && view.page.made.some((chunk) => !view.page.transcript.includes(chunk)),
            "no chunk waits: the case does not test what it is for");
  view.screen.begin();
  const old = view.page.made.length;
  view.screen.expectRun();
  view.frame();
  assert.deepEqual([view.page.transcript, view.page.busy], [[], true], "after start again, before its first run");
  view.screen.showRun([{ text: "prompt: ", echo: false }], null);
  view.frame();
  assert.deepEqual(view.page.transcript.map((chunk) => chunk.id), [old], "the transcript after start again");
  assert.equal(view.page.busy, false);
});

test("what waits for a frame is called in the frame that puts the run in, once", () => {
  const view = fakeScreen();
  const calls = [];
  view.screen.begin();
  view.screen.expectRun();
  view.screen.showRun([{ text: "prompt: ", echo: false }], () => calls.push(view.text()));
  assert.deepEqual(calls, [], "called before the frame");
  view.frame();
  view.screen.expectRun();
  view.screen.showRun([{ text: "1\n", echo: true }], null);
  view.frame();
  assert.deepEqual(calls, ["prompt: "]);
});
