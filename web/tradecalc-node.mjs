// Runs tradecalc.wasm under Node's WASI on this process's standard streams: node tradecalc-node.mjs [tradecalc.wasm]
import { WASI } from "node:wasi"; import { readFileSync } from "node:fs"; const wasi = new WASI({ version: "preview1", returnOnExit: true });
process.exitCode = wasi.start(new WebAssembly.Instance(new WebAssembly.Module(readFileSync(process.argv[2] ?? new URL("tradecalc.wasm", import.meta.url))), { wasi_snapshot_preview1: wasi.wasiImport }));
