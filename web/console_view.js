// The page as a GBK console for the calculator: it decodes what the program
// writes as GBK, sends what a GBK console sends, and keeps the dialogue on
// screen. Every rule of the dialogue stays in the compiled program.
//
// A page cannot block inside the program's read, so each time a line is sent
// (or many, pasted) the program runs again from its start on everything sent
// so far, and stops at the read that finds nothing left: where it would wait
// at a console. What it wrote beyond the previous run's output is what those
// lines brought; where each line's part ends, the run's reads tell.
//
// Exports startConsole(compileProgram): wires the console up and runs the
// program to its first prompt.
import { encodeGbk } from "./gbk.js";
import { isInputMethodKey, showCannotRun, showSaying } from "./view_parts.js";
import { LINE_FEED_BYTE, outputAtReads, runTradecalc } from "./wasi_run.js";

export function startConsole(compileProgram) {
  // ---- Running the program ------------------------------------------------
  let program = null;  // the compiled module, compiled once
  let sent = [];       // every byte sent so far
  let shown = 0;       // how many output bytes are on screen
  let ended = false;   // the input has ended (Ctrl-D, Ctrl-Z, the button)
  let failed = false;  // a run failed: the failure is shown, the line shut
  let outputDecoder = new TextDecoder("gbk");
  // Runs one after another, in the order the lines were sent; while any is
  // to come the transcript is marked busy, for screen readers (and tests).
  let queue = Promise.resolve();
  let pending = 0;

  // Sends lines as typed (texts), each with its line end, except that with
  // `last` true the last one ends the input instead. One run shows them all:
  // each line's echo, then what the program wrote by the time it read past
  // that line, as on a console where they were typed one after another.
  function sendLines(texts, last) {
    const start = sent.length;
    const lines = texts.map((text, index) => {
      const bytes = encodeGbk(text);
      const ending = !(last && index === texts.length - 1);
      for (const byte of bytes) sent.push(byte);  // a long paste is too many for push(...bytes)
      if (ending) sent.push(LINE_FEED_BYTE);
      // The echo shows what the program gets: a character GBK lacks as "?".
      const echo = new TextDecoder("gbk").decode(Uint8Array.from(bytes)) + (ending ? "\n" : "");
      return { echo, end: sent.length };
    });
    if (last) ended = true;
    enqueueRun(lines, start);
  }

  // The run sees the input as it stands when its lines are sent.
  function enqueueRun(lines, start) {
    const input = Uint8Array.from(sent);
    const inputEnded = ended;
    ++pending;
    transcript.setAttribute("aria-busy", "true");
    queue = queue.then(() => showRun(input, inputEnded, lines, start)).catch(showFailure).finally(() => {
      if (--pending === 0) transcript.setAttribute("aria-busy", "false");
    });
  }

  // Runs the program on `input` and shows each line's echo and what followed
  // it, beyond what is on screen; after the end of input, that it has ended.
  async function showRun(input, inputEnded, lines, start) {
    let run;
    try {
      run = await runTradecalc(program, input, inputEnded, start);
    } catch (error) {
      // What was typed stays on screen, as a console's echo would.
      for (const sentLine of lines) appendEcho(sentLine.echo);
      throw error;
    }
    const outputAtRead = outputAtReads(run.reads);
    const showUpTo = (length) => {
      appendOutput(outputDecoder.decode(run.output.subarray(shown, length), { stream: true }));
      shown = length;
    };
    for (const sentLine of lines) {
      appendEcho(sentLine.echo);
      showUpTo(outputAtRead.get(sentLine.end) ?? run.output.length);
    }
    showUpTo(run.output.length);
    if (run.status !== null) finish(run.status);
    line.scrollIntoView({ block: "nearest" });
  }

  // ---- The screen ---------------------------------------------------------
  const transcript = document.getElementById("transcript");
  const line = document.getElementById("line");
  const statusNote = document.getElementById("status");
  const endButton = document.getElementById("end");
  const restartButton = document.getElementById("restart");

  // The transcript is a row of chunks. Whole lines sit in closed chunks,
  // shown as blocks, whose layout stays as it is when more comes; the line
  // still open (the prompt, and what is typed after it) is the last chunk, an
  // inline one, so that the input field stands right after it.
  let openChunk = null;

  // Adds text or an echo to the open line, opening one when none is.
  function appendToOpenChunk(node) {
    if (openChunk === null) {
      openChunk = document.createElement("span");
      transcript.append(openChunk);
    }
    openChunk.append(node);
  }

  // Adds output: what ends with its last line end closes the open chunk.
  function appendOutput(text) {
    const lineEnd = text.lastIndexOf("\n") + 1;
    if (lineEnd > 0) {
      appendToOpenChunk(text.slice(0, lineEnd));
      openChunk.className = "lines";
      openChunk = null;
    }
    if (lineEnd < text.length) appendToOpenChunk(text.slice(lineEnd));
  }

  // Echoed input: in a span of its own, so that it can be told from output.
  function appendEcho(text) {
    const echo = document.createElement("span");
    echo.className = "echo";
    echo.textContent = text;
    appendToOpenChunk(echo);
  }

  // A run that failed in a way the program cannot: said on the page, the line
  // shut, and "start again" offered.
  function showFailure(error) {
    failed = true;
    shutLine();
    showCannotRun(statusNote, error);
  }

  // The program has ended: the line shuts and "start again" takes the place
  // of "end of input".
  function finish(exitStatus) {
    shutLine();
    showSaying(statusNote, "程序已结束", "exit status " + exitStatus);
  }

  // With the line shut, the next key goes to "start again": the focus is not
  // left on a field that takes no keys.
  function shutLine() {
    line.disabled = true;
    endButton.hidden = true;
    restartButton.hidden = false;
    restartButton.focus();
  }

  // Back to a fresh start: an empty screen and the first prompt.
  function restart() {
    sent = [];
    shown = 0;
    ended = false;
    failed = false;
    outputDecoder = new TextDecoder("gbk");
    transcript.textContent = "";
    openChunk = null;
    statusNote.textContent = "";
    line.value = "";
    endButton.hidden = false;
    restartButton.hidden = true;
    start().catch(showFailure);
  }

  // ---- The line editor ----------------------------------------------------
  // The input field edits the line (backspace, arrows, the phone's keyboard);
  // Enter sends it. An Enter that an input method takes (to confirm a pinyin
  // composition) sends nothing.
  line.addEventListener("keydown", (event) => {
    if (isInputMethodKey(event)) return;
    if (event.key === "Enter") {
      event.preventDefault();
      const text = line.value;
      line.value = "";
      sendLines([text], false);
    } else if (endsInput(event)) {
      event.preventDefault();
      endInput();
    }
  });

  // Ctrl-D (a Linux terminal) or Ctrl-Z (a Windows console): the end of the
  // input, at once; text on the line goes first, with no line end. Control
  // alone: Ctrl+Alt is AltGr on many layouts (AltGr+Z types "ż" in Polish) and
  // Cmd is a Mac's own (Cmd-Z undoes), so both type or edit as usual. The
  // letter in either case (Caps Lock), and where the layout's letters are not
  // Latin (Russian), the key that stands for D or Z.
  function endsInput(event) {
    if (!event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return false;
    const letter = /^[a-z]$/i.test(event.key) ? event.key : String.fromCharCode(event.keyCode);
    return /^[dz]$/i.test(letter);
  }

  // Ctrl-D, Ctrl-Z or the button: the line as it stands, then the end.
  function endInput() {
    if (ended) return;
    const text = line.value;
    line.value = "";
    sendLines([text], true);
  }

  // A paste of several lines is type-ahead: every whole line is sent as if
  // typed with Enter, one after another; the rest stays on the line.
  line.addEventListener("paste", (event) => {
    const pasted = event.clipboardData.getData("text/plain");
    if (!/[\r\n]/.test(pasted)) return;
    event.preventDefault();
    const before = line.value.slice(0, line.selectionStart);
    const after = line.value.slice(line.selectionEnd);
    const lines = (before + pasted + after).split(/\r\n|\r|\n/);
    line.value = lines.pop();
    sendLines(lines, false);
  });

  endButton.addEventListener("click", () => { endInput(); line.focus(); });
  restartButton.addEventListener("click", restart);
  // A tap anywhere on the screen brings the keyboard up at the prompt, unless
  // it selected text to copy.
  document.getElementById("screen").addEventListener("click", () => {
    if (String(getSelection()) === "" && !line.disabled) line.focus();
  });

  // ---- Start ----------------------------------------------------------------
  // The module is in the page as base64 text. The page is painted first; then
  // the module is decoded, compiled away from the page's thread, and run once
  // to show the first prompt before any key is pressed, each step a task of its
  // own, so that none holds the page still for long. The line is shut until
  // then. Starting again runs it afresh, compiling it only if it never was.
  async function start() {
    if (program === null) program = await compileProgram();
    enqueueRun([], 0);
    await queue;
    if (failed) return;
    line.disabled = false;
    document.body.dataset.ready = "true";
    line.focus();
  }
  start().catch(showFailure);
}
