// The page's start: the switch between its two views, the program compiled
// once for both, and each view started. The entry point the page's build
// bundles into its one script; nothing else runs at load.
import { startConsole } from "./console_view.js";
import { startForm } from "./form_view.js";
import { encodeGbk } from "./gbk.js";
import { failRuns, holdRuns } from "./wasi_run.js";

// ---- The two views ------------------------------------------------------------
const consoleView = document.getElementById("console-view");
const formView = document.getElementById("form-view");
const viewLinks = { console: document.getElementById("show-console"), form: document.getElementById("show-form") };

// The view the address names: "#form" is the form, anything else the
// console. The links change the address; so do a bookmark and Back.
function showView() {
  const shown = location.hash === "#form" ? "form" : "console";
  consoleView.hidden = shown !== "console";
  formView.hidden = shown !== "form";
  for (const [view, link] of Object.entries(viewLinks)) {
    if (view === shown) link.setAttribute("aria-current", "page");
    else link.removeAttribute("aria-current");
  }
}

// ---- The program --------------------------------------------------------------
// The bytes of base64 `text` (line ends and blanks in it skipped): decoded by
// the browser where it can, else from atob's one character per byte.
function decodeBase64(text) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Resolves to the compiled module, compiled once for both views (the form
// runs the same program): the page painted first, then decoded and compiled.
// A compilation that failed is tried afresh by the next call.
let compiling = null;
function compileProgram() {
  if (compiling === null) {
    compiling = new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)))
      .then(() => WebAssembly.compile(decodeBase64(document.getElementById("program").textContent)))
      .catch((error) => {
        compiling = null;
        throw error;
      });
  }
  return compiling;
}

// ---- Start --------------------------------------------------------------------
startConsole(compileProgram);
window.addEventListener("hashchange", showView);
showView();
startForm(compileProgram);

// The page's tests call these from the browser, on the page's own code: the
// GBK the console sends, the decoding of the module's base64, and holding
// the program's runs back or making them fail. The only name the page adds
// to the window.
window.tradecalcTestHooks = { encodeGbk, decodeBase64, holdRuns, failRuns };
