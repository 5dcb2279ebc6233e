// Runs the compiled calculator (a WASI command) on bytes held in memory: the
// few WASI calls the program makes, answered by plain JavaScript, for a page
// that has no Node and no files. Shared by both views and their tests.
//
// The program is started once and kept where it waits. The page carries it
// built with Binaryen's Asyncify: at the read that finds no byte left, the
// program's stack is unwound into a buffer and the call returns to the page;
// when more input comes, the stack is rewound and that read goes on with it.
// So a line sent costs its own pass, however long the dialogue before it.
//
// Exports startProgram (the program started, to be sent input and resumed),
// resumable (whether a module's program can be), runsMayGo, holdRuns and
// failRuns (every run waits while the page's tests hold runs back, and
// fails when they make it),
// runTradecalc (one run of the program on some bytes), outputAtReads (from
// the reads a run made, what it had written at each input offset) and
// LINE_FEED_BYTE (the byte that ends a line the program reads).

// ---- The WASI calls ----------------------------------------------------------
// WASI error numbers (wasi_snapshot_preview1) the calls below return.
const WASI_SUCCESS = 0;
const WASI_EBADF = 8;
const WASI_ENOSYS = 52;
// fdstat: a character device with read and write rights and neither seek nor
// tell, which is what the C library's isatty() looks for: the program writes
// to a console in its console-sized calls.
const WASI_FILETYPE_CHARACTER_DEVICE = 2;
const WASI_RIGHTS_READ_WRITE = (1n << 1n) | (1n << 6n);
// The line end the program reads and writes ("\n"; a console sends no "\r").
export const LINE_FEED_BYTE = 0x0a;
// Asyncify's buffer: two 32-bit words,
// where the saved stack goes on and where it must end, then the stack. The
// program never grows its memory, so a page added after its own holds it.
const WASM_PAGE_BYTES = 65536;

// Thrown by proc_exit, to end the run at once as the process would end.
class ProgramExit {
  constructor(status) { this.status = status; }
}
// Thrown out of fd_read where a module built without Asyncify would wait:
// such a program cannot be resumed, only run again.
class WaitingForInput {}

// The program started on `module` (a compiled WebAssembly.Module), not yet
// run: send() runs it. Each read gets at most one line, as from a terminal,
// so the program comes to a read at every line end with all it had to say
// about the lines before it written out.
class ProgramSession {
  constructor(module) {
    this.module = module;
    this.instance = null;
    this.exports = null;
    this.input = new Uint8Array(0);  // what this send brought
    this.taken = 0;                  // of it, how much the program has read
    this.ended = false;              // no input comes after it
    this.output = new Uint8Array(4096);
    this.outputLength = 0;           // what this send's run has written
    this.reads = [];                 // [offset, output length] at each read, flat
    this.status = null;              // the exit status, once it has ended
    this.waiting = false;            // unwound at a read, waiting for input
    this.rewinding = false;          // rewound, not yet back in that read
    this.stopped = false;            // stopped for good: no Asyncify, or failed
    this.asyncifyData = 0;
    this.bytes = null;               // views of the memory, remade if it grows
    this.words = null;
  }

  // Makes the instance, once. Resolves when it can be sent input.
  async instantiate() {
    // Plain functions of the import's arity: WebAssembly calls those the
    // fastest way (a bound function takes a slower, general path).
    const calls = {
      fd_read: (fd, iovs, count, readOut) => this.fd_read(fd, iovs, count, readOut),
      fd_write: (fd, iovs, count, writtenOut) => this.fd_write(fd, iovs, count, writtenOut),
      fd_fdstat_get: (fd, statOut) => this.fd_fdstat_get(fd, statOut),
      proc_exit: (status) => this.proc_exit(status),
    };
    // Whatever else a build of the program imports is answered "not
    // supported". Today that is only poll_oneoff, which the program calls to
    // wait on a stream after a read or write reported it not ready; the
    // calls here never do, so it is never reached.
    const wasi = {};
    for (const entry of WebAssembly.Module.imports(this.module)) {
      if (entry.module === "wasi_snapshot_preview1") wasi[entry.name] = calls[entry.name] || (() => WASI_ENOSYS);
    }
    this.instance = await WebAssembly.instantiate(this.module, { wasi_snapshot_preview1: wasi });
    const exports = this.instance.exports;
    this.exports = exports;
    if (exports.asyncify_start_unwind) this.asyncifyData = exports.memory.grow(1) * WASM_PAGE_BYTES;
    this.viewMemory();
    if (this.asyncifyData) {
      this.words[this.asyncifyData / 4 + 1] = this.asyncifyData + WASM_PAGE_BYTES;
    }
  }

  viewMemory() {
    const buffer = this.exports.memory.buffer;
    this.bytes = new Uint8Array(buffer);
    this.words = new Uint32Array(buffer);
  }

  // Sends `input` (a Uint8Array), then with `ended` true the end of input,
  // and runs the program on until it waits at a read that finds nothing
  // left, or ends. Returns {output, status, reads}: output a Uint8Array of
  // what it wrote to standard output meanwhile, status its exit status or
  // null while it waits, reads a flat list of [input offset, output length]
  // pairs, one for every read (the one it resumes at first, at 0 and 0).
  // The output is valid until the next send, which reuses its memory.
  send(input, ended) {
    if (this.status !== null || this.stopped) throw new Error("the program has ended");
    this.input = input;
    this.taken = 0;
    this.ended = ended;
    this.outputLength = 0;
    this.reads = [];
    const exports = this.exports;
    try {
      if (this.waiting) {
        this.reads.push(0, 0);
        this.waiting = false;
        this.rewinding = true;
        exports.asyncify_start_rewind(this.asyncifyData);
      }
      exports._start();
      if (this.waiting) exports.asyncify_stop_unwind();
      else this.status = 0;
    } catch (stop) {
      if (stop instanceof ProgramExit) this.status = stop.status;
      else {
        // Stopped where it would wait without Asyncify, or failed (a trap,
        // memory running out): either way its stack is gone.
        this.stopped = true;
        if (!(stop instanceof WaitingForInput)) throw stop;
      }
    }
    return { output: this.output.subarray(0, this.outputLength), status: this.status, reads: this.reads };
  }

  // The views of the memory, made again once it has grown (which detaches
  // the buffer under the old ones, leaving them empty).
  memoryBytes() {
    if (this.bytes.length === 0) this.viewMemory();
    return this.bytes;
  }

  // The calls below run at every line. A read copies byte by byte up to the
  // line end, finding it as it goes: lines are short. A write copies with
  // set(), which beats a loop from a few dozen bytes on.
  fd_read(fd, iovs, count, readOut) {
    if (this.rewinding) {
      // The call the stack unwound from, made again: it now reads.
      this.rewinding = false;
      this.exports.asyncify_stop_rewind();
    } else {
      if (fd !== 0) return WASI_EBADF;
      this.reads.push(this.taken, this.outputLength);
    }
    const input = this.input;
    let taken = this.taken;
    const bytes = this.memoryBytes();
    const words = this.words;
    if (taken === input.length && !this.ended) {
      if (!this.asyncifyData) throw new WaitingForInput();
      words[this.asyncifyData >>> 2] = this.asyncifyData + 8;  // the saved stack starts empty
      this.waiting = true;
      this.exports.asyncify_start_unwind(this.asyncifyData);
      return WASI_SUCCESS;  // not seen by the program: its stack unwinds
    }
    let lineDone = false;
    // Each iovec is two 32-bit words: a buffer's address and its length.
    for (let i = 0; i < count && !lineDone && taken < input.length; ++i) {
      let address = words[(iovs >>> 2) + 2 * i];
      const end = address + words[(iovs >>> 2) + 2 * i + 1];
      while (address < end && taken < input.length) {
        const byte = input[taken++];
        bytes[address++] = byte;
        if (byte === LINE_FEED_BYTE) {
          lineDone = true;
          break;
        }
      }
    }
    words[readOut >>> 2] = taken - this.taken;
    this.taken = taken;
    return WASI_SUCCESS;
  }

  fd_write(fd, iovs, count, writtenOut) {
    if (fd !== 1 && fd !== 2) return WASI_EBADF;
    const bytes = this.memoryBytes();
    const words = this.words;
    let total = 0;
    for (let i = 0; i < count; ++i) {
      const address = words[(iovs >>> 2) + 2 * i];
      const length = words[(iovs >>> 2) + 2 * i + 1];
      total += length;
      if (fd !== 1) continue;
      const at = this.outputLength;
      if (at + length > this.output.length) {
        const larger = new Uint8Array(Math.max(2 * this.output.length, at + length));
        larger.set(this.output.subarray(0, at));
        this.output = larger;
      }
      this.output.set(bytes.subarray(address, address + length), at);
      this.outputLength = at + length;
    }
    words[writtenOut >>> 2] = total;
    return WASI_SUCCESS;
  }

  fd_fdstat_get(fd, statOut) {
    if (fd > 2) return WASI_EBADF;
    this.memoryBytes().fill(0, statOut, statOut + 24);
    this.bytes[statOut] = WASI_FILETYPE_CHARACTER_DEVICE;
    new DataView(this.bytes.buffer).setBigUint64(statOut + 8, WASI_RIGHTS_READ_WRITE, true);
    return WASI_SUCCESS;
  }

  proc_exit(status) {
    throw new ProgramExit(status);
  }
}

// Whether a program of `module` can be sent more input once it waits: the
// module was built with Asyncify. Without, a session's first send stops it
// for good at the first read that finds nothing left.
export function resumable(module) {
  return WebAssembly.Module.exports(module).some((entry) => entry.name === "asyncify_start_unwind");
}

// The page's tests hold runs back, to stand for a phone on which the program
// takes long, and make them fail, as a run out of memory does: every send of
// both views waits for runsMayGo() first, which resolves at once unless runs
// are held, and rejects while they are to fail. holdRuns(onHeld) holds them,
// calls onHeld as each comes to wait, and returns the function that lets
// them go; failRuns(error, count) makes the next `count` runs fail with
// `error` (every run from now on without a count).
let heldRuns = null;
let failingRuns = { error: null, count: 0 };

export function runsMayGo() {
  if (failingRuns.count > 0) {
    --failingRuns.count;
    return Promise.reject(failingRuns.error);
  }
  if (heldRuns === null) return Promise.resolve();
  heldRuns.onHeld();
  return heldRuns.released;
}

export function failRuns(error, count = Infinity) {
  failingRuns = { error, count };
}

export function holdRuns(onHeld) {
  let release;
  const held = { onHeld, released: new Promise((resolve) => (release = resolve)) };
  heldRuns = held;
  return () => {
    if (heldRuns === held) heldRuns = null;
    release();
  };
}

// Resolves to a ProgramSession of `module`, instantiated and not yet run.
export async function startProgram(module) {
  const session = new ProgramSession(module);
  await session.instantiate();
  return session;
}

// Runs `module` from its start on `input` (a Uint8Array), a line a read, as
// the page does: with `ended` false, up to the first read that finds no byte
// left, where the program would wait; with `ended` true that read sees the
// end of the input and the program runs to its end. Resolves to {output,
// status, reads}: reads one [input offset, output length] pair for every
// read. For the tests, and for a module built without Asyncify.
export async function runTradecalc(module, input, ended) {
  const session = await startProgram(module);
  const run = session.send(input, ended);
  const reads = [];
  for (let i = 0; i < run.reads.length; i += 2) reads.push([run.reads[i], run.reads[i + 1]]);
  return { output: run.output.slice(), status: run.status, reads };
}

// What a run had written when it first came to a read at each input offset:
// a Map from offset to output length, from `reads`, a send's flat list of
// [offset, length] pairs. The first read counts, as that is where the
// program began to wait for what follows; a later one at the same offset
// (at the end of the input) may come after more output.
export function outputAtReads(reads) {
  const outputAt = new Map();
  for (let i = 0; i < reads.length; i += 2) {
    if (!outputAt.has(reads[i])) outputAt.set(reads[i], reads[i + 1]);
  }
  return outputAt;
}
