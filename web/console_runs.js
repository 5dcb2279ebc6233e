// The console's runs of the program: one dialogue at a time, the program
// started for it and kept waiting at its read; the lines sent, each a run,
// in the order they were sent; the end of input; a failure; and start
// again, which leaves the last dialogue behind with whatever of it was still
// to run. No DOM: what each run brought goes to a listener, as pieces
// {text, echo} (each line's echo, then what the program wrote by the time it
// read past that line, as on a console where they were typed one after
// another), so that Node drives the page's own runs.
//
// Exports ConsoleRuns.
import { encodeGbk } from "./gbk.js";
import { LINE_FEED_BYTE, outputAtReads, runsMayGo, startProgram } from "./wasi_run.js";

// One dialogue: its program, its runs in order, and how far it has gone.
class Dialogue {
  constructor(listener) {
    this.listener = listener;
    this.session = null;        // the program started, waiting at its read
    this.queue = Promise.resolve();
    this.inputEnded = false;    // the end of input is sent: nothing more is
    this.failed = false;        // a run failed: the runs after it send nothing
    this.left = false;          // start again left it: it tells nobody anything more
    this.decoder = new TextDecoder("gbk");
  }

  // Queues a run of `input` (bytes) for `lines` ({echo, end}: the echo shown
  // for each line and where its bytes end in `input`), the end of input
  // after it if `ended`. The first run starts the program with `start()`.
  enqueue(lines, input, ended, start) {
    this.listener.coming();
    this.queue = this.queue.then(() => this.run(lines, input, ended, start));
  }

  // Every run waits on runsMayGo() (the page's tests hold runs back there);
  // then it sends, unless a run before it failed; a run of a dialogue left
  // behind tells nothing.
  async run(lines, input, ended, start) {
    let result = null;
    let failure = null;
    try {
      if (start) this.session = await start();
      await runsMayGo();
      if (!this.left && !this.failed) result = this.session.send(input, ended);
    } catch (error) {
      failure = error;
    }
    if (this.left) return;
    if (result !== null) {
      this.listener.shown({ pieces: this.pieces(lines, result), status: result.status, first: Boolean(start) });
    } else if (failure !== null && !this.failed) {
      this.failed = true;
      // What was typed stays on screen, as a console's echo would.
      this.listener.failed(failure, echoes(lines));
    } else {
      this.listener.shown({ pieces: echoes(lines), status: null, first: false });
    }
  }

  // Each line's echo, then the output its read ended; the output after the
  // last read last.
  pieces(lines, result) {
    const outputAtRead = outputAtReads(result.reads);
    const pieces = [];
    let shown = 0;
    const outputUpTo = (length) => {
      const text = this.decoder.decode(result.output.subarray(shown, length), { stream: true });
      shown = length;
      if (text !== "") pieces.push({ text, echo: false });
    };
    for (const line of lines) {
      pieces.push({ text: line.echo, echo: true });
      outputUpTo(outputAtRead.get(line.end) ?? result.output.length);
    }
    outputUpTo(result.output.length);
    return pieces;
  }
}

// The echoes of `lines` alone, for a run that sent nothing.
function echoes(lines) {
  return lines.map((line) => ({ text: line.echo, echo: true }));
}

export class ConsoleRuns {
  // `compileProgram()` resolves to the compiled module. `listener` is told:
  // coming(), as each run is queued; then, in the same order, for each run
  // either shown({pieces, status, first}): status the exit status once the
  // program has ended, else null; first for the run that started it; or
  // failed(error, pieces), after which the runs still to come are shown
  // with their echoes alone. A dialogue left by begin() tells it nothing more.
  constructor(compileProgram, listener) {
    this.compileProgram = compileProgram;
    this.listener = listener;
    this.dialogue = null;
    this.echoDecoder = new TextDecoder("gbk");
  }

  // A fresh dialogue: the program started afresh and run to its first read
  // (compiled only if it never was), each step a task of its own, so that
  // none holds the page still for long; the runs of the last one still to
  // come never run.
  begin() {
    if (this.dialogue !== null) this.dialogue.left = true;
    this.dialogue = new Dialogue(this.listener);
    const compiling = this.compileProgram();
    this.dialogue.enqueue([], new Uint8Array(0), false, async () => startProgram(await compiling));
  }

  // Sends lines as typed (texts), each with its line end, except that with
  // `last` true the last one ends the input instead. One run shows them all.
  // Returns whether they were sent: nothing is after the end of input.
  send(texts, last) {
    const dialogue = this.dialogue;
    if (dialogue.inputEnded) return false;
    const bytes = [];
    const lines = texts.map((text, index) => {
      const encoded = encodeGbk(text);
      const ending = !(last && index === texts.length - 1);
      for (const byte of encoded) bytes.push(byte);  // a long paste is too many for push(...encoded)
      if (ending) bytes.push(LINE_FEED_BYTE);
      // The echo shows what the program gets: a character GBK lacks as "?".
      const echo = this.echoDecoder.decode(Uint8Array.from(encoded)) + (ending ? "\n" : "");
      return { echo, end: bytes.length };
    });
    dialogue.inputEnded = last;
    dialogue.enqueue(lines, Uint8Array.from(bytes), last, null);
    return true;
  }
}
