// The page as a GBK console for the calculator: it decodes what the program
// writes as GBK, sends what a GBK console sends, and keeps the dialogue on
// screen. Every rule of the dialogue stays in the compiled program.
//
// A page cannot block inside the program's read, so each time a line is sent
// the program runs again from its start on everything sent so far, and stops
// at the read that finds nothing left: where it would wait at a console.
// What it wrote beyond the previous run's output is what that line brought.
"use strict";

// ---- Bytes a GBK console sends --------------------------------------------
// GBK's decoding is the browser's own; the encoding is its inverse, built
// once from it: every two-byte code (lead 0x81..0xFE, trail 0x40..0xFE but
// not 0x7F) and the one byte 0x80, decoded. The first code of a character
// wins, as in the standard GBK encoder.
let gbkCodes = null;

function buildGbkCodes() {
  const codes = new Map();
  const decoder = new TextDecoder("gbk");
  codes.set(decoder.decode(Uint8Array.of(0x80)), [0x80]);
  for (let lead = 0x81; lead <= 0xfe; ++lead) {
    for (let trail = 0x40; trail <= 0xfe; ++trail) {
      if (trail === 0x7f) continue;
      const character = decoder.decode(Uint8Array.of(lead, trail));
      if (character.length > 0 && character !== "\ufffd" && !codes.has(character)) {
        codes.set(character, [lead, trail]);
      }
    }
  }
  return codes;
}

// A line's characters as GBK bytes: ASCII as it is, any other character as
// its GBK code, and "?" for a character GBK lacks, as a code page 936 console
// sends it.
function encodeGbk(text) {
  const bytes = [];
  for (const character of text) {
    const point = character.codePointAt(0);
    if (point < 0x80) {
      bytes.push(point);
      continue;
    }
    if (gbkCodes === null) gbkCodes = buildGbkCodes();
    bytes.push(...(gbkCodes.get(character) || [0x3f]));
  }
  return bytes;
}

// ---- Running the program --------------------------------------------------
const LINE_FEED = 0x0a;
let program = null;  // the compiled module, compiled once
let sent = [];       // every byte sent so far
let shown = 0;       // how many output bytes are on screen
let ended = false;   // the input has ended (Ctrl-D, Ctrl-Z, the button)
let outputDecoder = new TextDecoder("gbk");
// Runs one after another, in the order the lines were sent.
let queue = Promise.resolve();

// Runs the program on everything sent and shows what it wrote beyond what is
// on screen; after the end of input, shows that the program has ended.
async function showNewOutput() {
  const run = await runTradecalc(program, Uint8Array.from(sent), ended);
  appendOutput(outputDecoder.decode(run.output.subarray(shown), { stream: !ended }));
  shown = run.output.length;
  if (run.status !== null) finish(run.status);
}

// Sends one line as typed (bytes), its line end added unless `last` ends the
// input after it.
function sendLine(text, last) {
  const bytes = encodeGbk(text);
  sent.push(...bytes);
  if (last) ended = true;
  else sent.push(LINE_FEED);
  // The echo shows what the program gets: a character GBK lacks as "?".
  appendEcho(new TextDecoder("gbk").decode(Uint8Array.from(bytes)) + (last ? "" : "\n"));
  queue = queue.then(showNewOutput).catch(showFailure);
  return queue;
}

// ---- The screen -----------------------------------------------------------
const transcript = document.getElementById("transcript");
const line = document.getElementById("line");
const status = document.getElementById("status");
const endButton = document.getElementById("end");
const restartButton = document.getElementById("restart");

function appendOutput(text) {
  if (text) transcript.append(text);
  line.scrollIntoView({ block: "nearest" });
}

// Echoed input: in a span of its own, so that it can be told from output.
function appendEcho(text) {
  const echo = document.createElement("span");
  echo.className = "echo";
  echo.textContent = text;
  transcript.append(echo);
}

// A run that failed in a way the program cannot (a browser without
// WebAssembly or GBK): said once, on the page, and the line stays shut.
function showFailure(error) {
  line.disabled = true;
  status.textContent = "无法运行 (cannot run): " + error;
}

function finish(exitStatus) {
  line.disabled = true;
  endButton.hidden = true;
  restartButton.hidden = false;
  status.textContent = "程序已结束 (exit status " + exitStatus + ")";
}

// Back to a fresh start: an empty screen and the first prompt.
function restart() {
  sent = [];
  shown = 0;
  ended = false;
  outputDecoder = new TextDecoder("gbk");
  transcript.textContent = "";
  status.textContent = "";
  line.value = "";
  line.disabled = false;
  endButton.hidden = false;
  restartButton.hidden = true;
  queue = queue.then(showNewOutput).catch(showFailure);
  line.focus();
}

// ---- The line editor ------------------------------------------------------
// The input field edits the line (backspace, arrows, the phone's keyboard);
// Enter sends it.
line.addEventListener("keydown", (event) => {
  if (event.isComposing) return;
  if (event.key === "Enter") {
    event.preventDefault();
    const text = line.value;
    line.value = "";
    sendLine(text, false);
  } else if (event.ctrlKey && !event.altKey && (event.key === "d" || event.key === "z")) {
    // Ctrl-D (a Linux terminal) or Ctrl-Z (a Windows console): the end of
    // the input, at once; text on the line goes first, with no line end.
    event.preventDefault();
    endInput();
  }
});

function endInput() {
  if (ended) return;
  const text = line.value;
  line.value = "";
  sendLine(text, true);
}

// A paste of several lines is type-ahead: every whole line is sent, one
// after another, as if typed with Enter; the rest stays on the line.
line.addEventListener("paste", (event) => {
  const pasted = event.clipboardData.getData("text/plain");
  if (!/[\r\n]/.test(pasted)) return;
  event.preventDefault();
  const before = line.value.slice(0, line.selectionStart);
  const after = line.value.slice(line.selectionEnd);
  const lines = (before + pasted + after).split(/\r\n|\r|\n/);
  line.value = lines.pop();
  for (const text of lines) sendLine(text, false);
});

endButton.addEventListener("click", () => { endInput(); line.focus(); });
restartButton.addEventListener("click", restart);
// A tap anywhere on the screen brings the keyboard up at the prompt, unless
// it selected text to copy.
document.getElementById("screen").addEventListener("click", () => {
  if (String(getSelection()) === "" && !line.disabled) line.focus();
});

// ---- Start ------------------------------------------------------------------
// The module is in the page as base64 text; compiled once, then the first
// run shows the first prompt before any key is pressed.
// The line is shut until then.
(async () => {
  const text = document.getElementById("program").textContent.trim();
  program = await WebAssembly.compile(Uint8Array.from(atob(text), (c) => c.charCodeAt(0)));
  await showNewOutput();
  line.disabled = false;
  document.body.dataset.ready = "true";
  line.focus();
})().catch(showFailure);
