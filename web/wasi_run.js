// Runs the compiled calculator (a WASI command) on bytes held in memory: the
// few WASI calls the program makes, answered by plain JavaScript, for a page
// that has no Node and no files. Shared by both views and their tests.
//
// Exports runTradecalc (one run of the program on the bytes sent so far),
// outputAtReads (from a run's reads, what it had written at each input
// offset) and LINE_FEED_BYTE (the byte that ends a line the program reads).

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

// Thrown out of fd_read at the end of the bytes typed so far: this is where
// the interactive program would wait for the next line.
class WaitingForInput {}
// Thrown by proc_exit, to end the run at once as the process would end.
class ProgramExit {
  constructor(status) { this.status = status; }
}

// Runs `module` (a WebAssembly.Module) from its start on `input` (a
// Uint8Array of what the console sent). From the offset `lineByLineFrom` on,
// each read gets at most one line, as from a terminal, so the program comes
// to a read at every line end with all it had to say about the lines before
// it written out: the output length at that read is what the screen shows
// while the program waits there, and one run gives it for every line sent at
// once. Before that offset reads get as much as fits, which is faster and
// writes the same bytes. With `ended` false, the run stops at the first
// read that finds no byte left, where the program would wait; with `ended`
// true that read sees the end of the input and the program runs to its end.
// Resolves to {output, status, reads}: output a Uint8Array of what went to
// standard output, status the exit status or null for a run stopped at a
// read, reads one [input offset, output length] pair for every read.
export async function runTradecalc(module, input, ended, lineByLineFrom = 0) {
  let memory = null;
  let taken = 0;
  const written = [];
  let writtenLength = 0;
  const reads = [];

  // Each iovec is two 32-bit words: a buffer's address and its length.
  function forEachBuffer(iovs, count, visit) {
    const view = new DataView(memory.buffer);
    let total = 0;
    for (let i = 0; i < count; ++i) {
      const address = view.getUint32(iovs + 8 * i, true);
      const length = view.getUint32(iovs + 8 * i + 4, true);
      const done = visit(new Uint8Array(memory.buffer, address, length));
      total += done;
      if (done < length) break;
    }
    return total;
  }

  const calls = {
    fd_read(fd, iovs, count, readOut) {
      if (fd !== 0) return WASI_EBADF;
      reads.push([taken, writtenLength]);
      if (taken === input.length && !ended) throw new WaitingForInput();
      const lineEnd = input.indexOf(LINE_FEED_BYTE, Math.max(taken, lineByLineFrom));
      const end = lineEnd < 0 ? input.length : lineEnd + 1;
      const total = forEachBuffer(iovs, count, (buffer) => {
        const part = input.subarray(taken, Math.min(end, taken + buffer.length));
        buffer.set(part);
        taken += part.length;
        return part.length;
      });
      new DataView(memory.buffer).setUint32(readOut, total, true);
      return WASI_SUCCESS;
    },
    fd_write(fd, iovs, count, writtenOut) {
      if (fd !== 1 && fd !== 2) return WASI_EBADF;
      const total = forEachBuffer(iovs, count, (buffer) => {
        if (fd === 1) {
          written.push(buffer.slice());
          writtenLength += buffer.length;
        }
        return buffer.length;
      });
      new DataView(memory.buffer).setUint32(writtenOut, total, true);
      return WASI_SUCCESS;
    },
    fd_fdstat_get(fd, statOut) {
      if (fd > 2) return WASI_EBADF;
      const view = new DataView(memory.buffer);
      for (let i = 0; i < 24; i += 4) view.setUint32(statOut + i, 0, true);
      view.setUint8(statOut, WASI_FILETYPE_CHARACTER_DEVICE);
      view.setBigUint64(statOut + 8, WASI_RIGHTS_READ_WRITE, true);
      return WASI_SUCCESS;
    },
    proc_exit(status) {
      throw new ProgramExit(status);
    },
  };

  // Whatever else a build of the program imports is answered "not
  // supported". Today that is only poll_oneoff, which the program calls to
  // wait on a stream after a read or write reported it not ready; the calls
  // above never do, so it is never reached.
  const wasi = {};
  for (const entry of WebAssembly.Module.imports(module)) {
    if (entry.module === "wasi_snapshot_preview1") {
      wasi[entry.name] = calls[entry.name] || (() => WASI_ENOSYS);
    }
  }
  const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi });
  memory = instance.exports.memory;

  let status = null;
  try {
    instance.exports._start();
    status = 0;
  } catch (stop) {
    if (stop instanceof ProgramExit) status = stop.status;
    else if (!(stop instanceof WaitingForInput)) throw stop;
  }
  const output = new Uint8Array(writtenLength);
  let at = 0;
  for (const part of written) {
    output.set(part, at);
    at += part.length;
  }
  return { output, status, reads };
}

// What a run had written when it first came to a read at each input offset:
// a Map from offset to output length, from the run's `reads`. The first read
// counts, as that is where the program began to wait for what follows; a
// later one at the same offset (at the end of the input) may come after more
// output.
export function outputAtReads(reads) {
  const outputAt = new Map();
  for (const [offset, length] of reads) {
    if (!outputAt.has(offset)) outputAt.set(offset, length);
  }
  return outputAt;
}
