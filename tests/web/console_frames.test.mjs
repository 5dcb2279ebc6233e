// A long paste's frames on the console's screen (web/console_screen.js
// following web/transcript_plan.js), under Node's test runner, on a stand-in
// for the page whose frames come when the test says. What a person meets,
// frame by frame, counted in lines, not in time:
// - the paste's first frame puts in its last line and the prompt after it,
//   and no more lines than a frame's budget (FRAME_LINES, overrun by at most
//   the one chunk that crosses it: chunks go in whole);
// - each later frame puts in the lines just above those on screen, so the
//   screen always shows what was there before the paste (with the paste's
//   first lines, added to the chunk on screen they were typed on), then one
//   unbroken tail of the paste that only grows: no line lost, doubled or out
//   of order at any frame, and every line in by the last;
// - no later frame puts in more than the largest budget (MOST_FRAME_LINES,
//   and that crossing chunk).
// console_screen.test.mjs holds the chunks' order and the busy state after
// every frame for many shapes of run; this file holds what each frame of one
// paste puts where, for pastes of many sizes.
//
//   node --test tests/web/console_frames.test.mjs
import assert from "node:assert/strict";
import { test } from "node:test";

import { ConsoleScreen } from "../../web/console_screen.js";
import { FRAME_LINES, MOST_FRAME_LINES } from "../../web/transcript_plan.js";

// A screen on a stand-in page whose chunks are arrays of texts, laid out in
// one array; frame() runs the frames asked for so far and returns the
// chunks they put in.
function framedScreen() {
  const transcript = [];
  const frames = [];
  let putIn = [];
  const surface = {
    newChunk: () => ({ texts: [] }),
    add: (chunk, part) => chunk.texts.push(part.text),
    close: () => {},
    append: (chunks) => {
      transcript.push(...chunks);
      putIn.push(...chunks);
    },
    insertBefore: (chunk, before) => {
      transcript.splice(transcript.indexOf(before), 0, chunk);
      putIn.push(chunk);
    },
    clear: () => transcript.splice(0),
    setBusy: () => {},
    reveal: () => {},
  };
  const screen = new ConsoleScreen(surface, (callback) => frames.push(callback));
  return {
    screen,
    pending: () => frames.length,
    text: () => transcript.map((chunk) => chunk.texts.join("")).join(""),
    firstChunkLength: () => transcript[0].texts.join("").length,
    frame() {
      putIn = [];
      for (const callback of frames.splice(0)) callback();
      return putIn;
    },
  };
}

const lineEnds = (text) => text.split("\n").length - 1;

// A paste of `count` lines as the console's runs bring it: each line's echo,
// then the program's answer (`answerLines` lines) and the next prompt.
function pastePieces(count, answerLines) {
  const pieces = [];
  for (let i = 0; i < count; ++i) {
    pieces.push({ text: `line ${i}\n`, echo: true });
    let answer = "";
    for (let j = 0; j < answerLines; ++j) answer += `answer ${i}.${j}\n`;
    pieces.push({ text: answer + `prompt ${i + 1}: `, echo: false });
  }
  return pieces;
}

// Plays one paste after a first prompt shown; returns the problems found.
function pasteProblems(count, answerLines) {
  const view = framedScreen();
  const problems = [];
  view.screen.begin();
  view.screen.expectRun();
  view.screen.showRun([{ text: "prompt 0: ", echo: false }], null);
  view.frame();
  const before = view.text();
  const pieces = pastePieces(count, answerLines);
  const pasted = pieces.map((piece) => piece.text).join("");
  const lastLine = `answer ${count - 1}.${answerLines - 1}\n`;
  const prompt = `prompt ${count}: `;
  view.screen.expectRun();
  view.screen.showRun(pieces, null);
  const whole = before + pasted;
  let lastCut = whole.length;
  for (let frame = 1; view.pending() > 0; ++frame) {
    if (frame > 100) return problems.concat("the frames never end");
    const chunks = view.frame();
    const lines = chunks.map((chunk) => lineEnds(chunk.texts.join("")));
    const withinBudget = lines.reduce((sum, n) => sum + n, 0) - Math.max(0, ...lines);
    const budget = frame === 1 ? FRAME_LINES : MOST_FRAME_LINES;
    if (withinBudget > budget) {
      problems.push(`frame ${frame} put in ${withinBudget} lines besides its largest chunk, over its budget ${budget}`);
    }
    const text = view.text();
    if (frame === 1 && !text.endsWith(lastLine + prompt)) {
      problems.push(`the first frame does not end with the paste's last line and prompt: ${JSON.stringify(text.slice(-80))}`);
    }
    // What was there, with what the paste's first lines added to the chunk
    // it was typed on (on screen already), then one unbroken tail of the
    // paste, cut at a line's start, which only grows.
    const head = view.firstChunkLength();
    const tail = text.slice(head);
    const cut = whole.length - tail.length;
    if (!text.startsWith(whole.slice(0, head)) || !whole.endsWith(tail) || (cut > head && whole[cut - 1] !== "\n") || cut > lastCut) {
      problems.push(`after frame ${frame}, the screen is not what was there and an unbroken tail of the paste`);
    }
    lastCut = cut;
  }
  if (view.text() !== whole) problems.push("once the frames end, the transcript is not the whole paste");
  return problems.map((problem) => `${count} lines, answers of ${answerLines}: ${problem}`);
}

test("a long paste's frames: its end first within the budget, the rest above it in order", () => {
  const problems = [];
  // Lines that fill chunks of many sizes: answers of one line and of three,
  // a paste shorter than a frame's budget, one about a chunk's size, and
  // pastes many chunks long.
  for (const count of [1, 100, FRAME_LINES, 700, 2000, 5000, 20000]) {
    for (const answerLines of [1, 3]) problems.push(...pasteProblems(count, answerLines));
  }
  assert.deepEqual(problems, []);
});
