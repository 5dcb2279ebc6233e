// The page as a GBK console for the calculator: it decodes what the program
// writes as GBK, sends what a GBK console sends, and keeps the dialogue on
// screen. Every rule of the dialogue stays in the compiled program.
//
// A page cannot block inside the program's read: the program (built with
// Asyncify) returns to the page at the read that finds nothing left, where
// it would wait at a console, and is resumed there when lines are sent (or
// many, pasted). What it writes meanwhile is what those lines brought; where
// each line's part ends, the reads it made tell.
//
// Exports startConsole(compileProgram): wires the console up and runs the
// program to its first prompt.
import { encodeGbk } from "./gbk.js";
import { isInputMethodKey, showCannotRun, showSaying } from "./view_parts.js";
import { LINE_FEED_BYTE, outputAtReads, runsMayGo, startProgram } from "./wasi_run.js";

export function startConsole(compileProgram) {
  // ---- Running the program ------------------------------------------------
  let program = null;  // the compiled module, compiled once
  let session = null;  // the program started, waiting at its read
  let ended = false;   // the input has ended (Ctrl-D, Ctrl-Z, the button)
  let failed = false;  // a run failed: the failure is shown, the line shut
  let outputDecoder = new TextDecoder("gbk");
  const echoDecoder = new TextDecoder("gbk");
  // Runs one after another, in the order the lines were sent; while any is
  // to come, or what it wrote is not yet all on screen, the transcript is
  // marked busy, for screen readers (and tests).
  let queue = Promise.resolve();
  let pending = 0;

  // Sends lines as typed (texts), each with its line end, except that with
  // `last` true the last one ends the input instead. One run shows them all:
  // each line's echo, then what the program wrote by the time it read past
  // that line, as on a console where they were typed one after another.
  function sendLines(texts, last) {
    const bytes = [];
    const lines = texts.map((text, index) => {
      const encoded = encodeGbk(text);
      const ending = !(last && index === texts.length - 1);
      for (const byte of encoded) bytes.push(byte);  // a long paste is too many for push(...encoded)
      if (ending) bytes.push(LINE_FEED_BYTE);
      // The echo shows what the program gets: a character GBK lacks as "?".
      const echo = echoDecoder.decode(Uint8Array.from(encoded)) + (ending ? "\n" : "");
      return { echo, end: bytes.length };
    });
    if (last) ended = true;
    enqueueRun(lines, Uint8Array.from(bytes), ended);
  }

  function enqueueRun(lines, input, inputEnded) {
    ++pending;
    transcript.setAttribute("aria-busy", "true");
    queue = queue.then(() => showRun(input, inputEnded, lines)).catch(showFailure).finally(() => {
      --pending;
      showSoon();
    });
  }

  // Sends `input` to the program and shows each line's echo and what
  // followed it; after the end of input, that it has ended.
  async function showRun(input, inputEnded, lines) {
    let run;
    try {
      await runsMayGo();
      run = session.send(input, inputEnded);
    } catch (error) {
      // What was typed stays on screen, as a console's echo would.
      for (const sentLine of lines) appendToOpenChunk(echoSpan(sentLine.echo));
      throw error;
    }
    const outputAtRead = outputAtReads(run.reads);
    // Each line's echo, then the output its read ended; the output after the
    // last read last. The lines up to the last line end the program wrote
    // close the open chunk, in chunks of about CHUNK_LINES lines however many
    // the run brought.
    const pieces = [];
    let shown = 0;
    const outputUpTo = (length) => {
      const text = outputDecoder.decode(run.output.subarray(shown, length), { stream: true });
      shown = length;
      if (text !== "") pieces.push(text);
    };
    for (const sentLine of lines) {
      pieces.push(echoSpan(sentLine.echo));
      outputUpTo(outputAtRead.get(sentLine.end) ?? run.output.length);
    }
    outputUpTo(run.output.length);
    let closing = pieces.length - 1;
    while (closing >= 0 && !(typeof pieces[closing] === "string" && pieces[closing].includes("\n"))) --closing;
    pieces.forEach((piece, index) => {
      if (typeof piece !== "string") {
        appendToOpenChunk(piece);
        if (piece.textContent.endsWith("\n")) ++openLines;
      } else if (index === closing || openLines >= CHUNK_LINES) {
        appendOutput(piece);
      } else {
        appendOutputLines(piece);
      }
    });
    if (run.status !== null) endedWith = run.status;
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
  // inline one, so that the input field stands right after it. A closed
  // chunk holds a run's lines, up to about CHUNK_LINES of them.
  //
  // New chunks wait in `unshown` for the next frame (showSoon): runs sent
  // together are laid out once. A frame puts the newest chunk on screen,
  // and newer ones up to FRAME_LINES lines: where the person looks, so that
  // a long paste's last lines show at once (a browser lays out some
  // thousands of lines in a frame's time, at best); the older ones go in
  // above them in the frames after, twice as many each frame up to
  // MOST_FRAME_LINES, the transcript busy until they all have.
  //
  // Each chunk is a layer of its own in the style, painted once: a frame's
  // cost grows with the chunks on the page, and a paste's first frame with
  // the lines of its last chunk. 1,024 lines keep both small (measured by
  // bench/page_speed.py: Enter after 10,000 passes, a 2,000-line paste).
  const CHUNK_LINES = 1024;
  const FRAME_LINES = 384;
  const MOST_FRAME_LINES = 8192;
  let fillLines = FRAME_LINES;  // what the next frame that fills a gap puts in
  let openChunk = null;
  let openLines = 0;     // the line ends in the open chunk
  let unshown = [];      // chunks not yet on screen, oldest first
  let gaps = [];         // {chunks, before}: chunks to go in before a node, oldest first
  let endedWith = null;  // the exit status, once the program has ended
  let showing = false;   // a frame is asked for

  // Adds text or an echo to the open line, opening one when none is.
  function appendToOpenChunk(node) {
    if (openChunk === null) {
      openChunk = document.createElement("span");
      openChunk.lineEnds = 0;
      unshown.push(openChunk);
    }
    openChunk.append(node);
  }

  // Adds output that does not close the open chunk, counting its line ends.
  function appendOutputLines(text) {
    for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) ++openLines;
    appendToOpenChunk(text);
  }

  // Adds output: what ends with its last line end closes the open chunk.
  function appendOutput(text) {
    const lineEnd = text.lastIndexOf("\n") + 1;
    if (lineEnd > 0) {
      appendOutputLines(text.slice(0, lineEnd));
      openChunk.className = "lines";
      openChunk.lineEnds = openLines;
      openChunk = null;
      openLines = 0;
    }
    if (lineEnd < text.length) appendToOpenChunk(text.slice(lineEnd));
  }

  // Echoed input: in a span of its own, so that it can be told from output.
  function echoSpan(text) {
    const echo = document.createElement("span");
    echo.className = "echo";
    echo.textContent = text;
    return echo;
  }

  // Puts what the runs wrote on screen before the next frame is painted (in
  // a tab in the background, once it is in front again).
  function showSoon() {
    if (showing) return;
    showing = true;
    requestAnimationFrame(showNow);
  }

  function showNow() {
    showing = false;
    let budget = FRAME_LINES;
    // The newest chunks, up to the budget, at the end; the rest wait above.
    let first = unshown.length;
    while (first > 0 && (first === unshown.length || budget - unshown[first - 1].lineEnds >= 0)) {
      budget -= unshown[--first].lineEnds;
    }
    transcript.append(...unshown.slice(first));
    if (first > 0) gaps.push({ chunks: unshown.slice(0, first), before: unshown[first] });
    unshown = [];
    // Then older chunks, the newest gap first, each chunk just above the last.
    if (first === 0 && gaps.length > 0) {
      budget = fillLines;
      fillLines = Math.min(2 * fillLines, MOST_FRAME_LINES);
    }
    while (budget > 0 && gaps.length > 0) {
      const gap = gaps[gaps.length - 1];
      const chunk = gap.chunks.pop();
      transcript.insertBefore(chunk, gap.before);
      gap.before = chunk;
      budget -= chunk.lineEnds;
      if (gap.chunks.length === 0) gaps.pop();
    }
    if (gaps.length > 0) showSoon();
    else fillLines = FRAME_LINES;
    if (endedWith !== null) {
      finish(endedWith);
      endedWith = null;
    }
    if (pending === 0 && gaps.length === 0) transcript.setAttribute("aria-busy", "false");
    line.scrollIntoView({ block: "nearest" });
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

  // Back to a fresh start: an empty screen and the first prompt. Until the
  // prompt is on screen the page is as it was when it loaded: the transcript
  // busy and the page not ready.
  function restart() {
    delete document.body.dataset.ready;
    transcript.setAttribute("aria-busy", "true");
    session = null;
    ended = false;
    failed = false;
    outputDecoder = new TextDecoder("gbk");
    transcript.textContent = "";
    openChunk = null;
    openLines = 0;
    unshown = [];
    gaps = [];
    endedWith = null;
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
  // the module is decoded, compiled away from the page's thread, started and
  // run to its first read to show the first prompt before any key is
  // pressed, each step a task of its own, so that none holds the page still
  // for long. The line is shut until the prompt is on screen. Starting again
  // starts the program afresh, compiling it only if it never was.
  async function start() {
    if (program === null) program = await compileProgram();
    const started = await startProgram(program);
    session = started;
    enqueueRun([], new Uint8Array(0), false);
    await queue;
    await new Promise((resolve) => (showing ? requestAnimationFrame(resolve) : resolve()));
    if (failed || session !== started) return;
    line.disabled = false;
    document.body.dataset.ready = "true";
    line.focus();
  }
  start().catch(showFailure);
}
