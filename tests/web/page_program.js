// The page's own code under Node, for the tests: runs the WebAssembly program
// through the page's WASI calls, and encodes text as the page sends it.
// Reads one JSON request on standard input and writes one JSON answer:
//   {"module": PATH, "runs": [{"input": BASE64, "ended": BOOL}, ...],
//    "sessions": [[{"input": BASE64, "ended": BOOL}, ...], ...],
//    "encode": [TEXT, ...], "decode": [BASE64, ...]}
//   -> {"runs": [{"output": BASE64, "status": INT|null, "reads": [[OFFSET, LENGTH], ...]}, ...],
//       "sessions": [[{"output": BASE64, "status": INT|null}, ...], ...],
//       "encode": [BASE64, ...], "decode": [TEXT, ...]}
// (runs: each from the program's start; sessions: one program started
// once, sent each input in turn, with what it wrote for each)
// (decode: GBK bytes through the same decoder the page shows output with)
"use strict";
const fs = require("fs");
const path = require("path");
const { pathToFileURL } = require("url");

// The page's own modules, as the page's bundle holds them.
const web = path.join(__dirname, "..", "..", "web");
const importPage = (name) => import(pathToFileURL(path.join(web, name)).href);

async function main() {
  const { runTradecalc, startProgram } = await importPage("wasi_run.js");
  const { encodeGbk } = await importPage("gbk.js");
  const request = JSON.parse(fs.readFileSync(0, "utf8"));
  const answer = { runs: [], sessions: [], encode: [], decode: [] };
  if (request.module) {
    const module = new WebAssembly.Module(fs.readFileSync(request.module));
    for (const run of request.runs || []) {
      const done = await runTradecalc(module, Buffer.from(run.input, "base64"), run.ended);
      answer.runs.push({ output: Buffer.from(done.output).toString("base64"), status: done.status,
                         reads: done.reads });
    }
    for (const sends of request.sessions || []) {
      const session = await startProgram(module);
      answer.sessions.push(sends.map((send) => {
        const done = session.send(Buffer.from(send.input, "base64"), send.ended);
        return { output: Buffer.from(done.output).toString("base64"), status: done.status };
      }));
    }
  }
  for (const text of request.encode || []) {
    answer.encode.push(Buffer.from(encodeGbk(text)).toString("base64"));
  }
  for (const bytes of request.decode || []) {
    answer.decode.push(new TextDecoder("gbk").decode(Buffer.from(bytes, "base64")));
  }
  process.stdout.write(JSON.stringify(answer));
}

main();
