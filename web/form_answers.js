// The form's one way to ask the program: trade lines typed as a person types
// them at the console, sent to the compiled module, and the answer lines the
// program wrote for each. No page needed, so Node asks the same way.
//
// Exports answerLines.
import { encodeGbk } from "./gbk.js";
import { LINE_FEED_BYTE, outputAtReads, resumable, runsMayGo, startProgram } from "./wasi_run.js";

// The program the form types into, for each module: started once and kept
// waiting at its first prompt, the market's, between the questions, as each
// pass ends there again. Resolves to the session and the bytes of that
// prompt, what the program writes before its first read.
const waiting = new WeakMap();

function askingSession(module) {
  if (!waiting.has(module)) {
    const asking = startProgram(module).then((session) => {
      const first = session.send(new Uint8Array(0), false);
      return { session, prompt: first.output.slice() };
    });
    asking.catch(() => waiting.delete(module));
    waiting.set(module, asking);
  }
  return waiting.get(module);
}

// The program's output for `input`: sent to the waiting program, or, for a
// module built without Asyncify (which cannot wait), to one started afresh.
// Resolves to {run, prompt}.
async function ask(module, input) {
  await runsMayGo();
  if (resumable(module)) {
    const { session, prompt } = await askingSession(module);
    try {
      return { run: session.send(input, false), prompt };
    } catch (error) {
      // A program that failed (out of memory, say) is gone: the next
      // question starts another.
      waiting.delete(module);
      throw error;
    }
  }
  const run = (await startProgram(module)).send(input, false);
  return { run, prompt: run.output.subarray(0, outputAtReads(run.reads).get(0)) };
}

// The answer lines the program (`module`, a WebAssembly.Module) writes for
// `trades`, a list of [market, "buy,sell,shares"] typed as a person types
// them at the console: the market's line, then the trade line, pass after
// pass. Resolves to one text per pass, its three lines as written (decoded
// from GBK). Each pass's lines are what the program wrote between its read
// at the start of the trade line and its read at the start of the next
// pass, less the prompt it writes before that read.
export async function answerLines(module, trades) {
  const bytes = [];
  const passes = trades.map(([market, line]) => {
    bytes.push(market.charCodeAt(0), LINE_FEED_BYTE);
    const start = bytes.length;
    for (const byte of encodeGbk(line)) bytes.push(byte);
    bytes.push(LINE_FEED_BYTE);
    return [start, bytes.length];
  });
  const { run, prompt } = await ask(module, Uint8Array.from(bytes));
  const outputAt = outputAtReads(run.reads);
  const decoder = new TextDecoder("gbk");
  return passes.map(([start, end], index) => {
    const from = outputAt.get(start);
    const to = outputAt.get(end) - prompt.length;
    // The pass must have come to the next prompt: else the program read the
    // line otherwise than the form meant, and its output is no answer; nor
    // is the program where the next question expects it: it starts afresh.
    if (!(from <= to) || !run.output.subarray(to, to + prompt.length).every((byte, i) => byte === prompt[i])) {
      waiting.delete(module);
      throw new Error("the program did not answer the trade line " + JSON.stringify(trades[index][1]));
    }
    return decoder.decode(run.output.subarray(from, to));
  });
}
