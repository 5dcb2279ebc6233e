// The form's one way to ask the program: trade lines typed as a person types
// them at the console, run through the compiled module, and the answer lines
// the program wrote for each. No page needed, so Node asks the same way.
//
// Exports answerLines.
import { encodeGbk } from "./gbk.js";
import { LINE_FEED_BYTE, outputAtReads, runTradecalc } from "./wasi_run.js";

// The answer lines the program (`module`, a WebAssembly.Module) writes for
// `trades`, a list of [market, "buy,sell,shares"] typed as a person types
// them at the console: the market's line, then the trade line, pass after
// pass. Resolves to one text per pass, its three lines as written (decoded
// from GBK). Each pass's lines are what the program wrote between its read
// at the start of the trade line and its read at the start of the next
// pass, less the prompt it writes before that read: the prompt is what it
// wrote before its first read.
export async function answerLines(module, trades) {
  const bytes = [];
  const passes = trades.map(([market, line]) => {
    bytes.push(market.charCodeAt(0), LINE_FEED_BYTE);
    const start = bytes.length;
    for (const byte of encodeGbk(line)) bytes.push(byte);
    bytes.push(LINE_FEED_BYTE);
    return [start, bytes.length];
  });
  const run = await runTradecalc(module, Uint8Array.from(bytes), false);
  const outputAt = outputAtReads(run.reads);
  const prompt = run.output.subarray(0, outputAt.get(0));
  const decoder = new TextDecoder("gbk");
  return passes.map(([start, end], index) => {
    const from = outputAt.get(start);
    const to = outputAt.get(end) - prompt.length;
    // The pass must have come to the next prompt: else the program read the
    // line otherwise than the form meant, and its output is no answer.
    if (!(from <= to) || !run.output.subarray(to, to + prompt.length).every((byte, i) => byte === prompt[i])) {
      throw new Error("the program did not answer the trade line " + JSON.stringify(trades[index][1]));
    }
    return decoder.decode(run.output.subarray(from, to));
  });
}
