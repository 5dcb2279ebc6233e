// The page as a GBK console for the calculator: it decodes what the program
// writes as GBK, sends what a GBK console sends, and keeps the dialogue on
// screen. Every rule of the dialogue stays in the compiled program.
//
// Three parts, each with its own state and its own fresh start: the runs
// (console_runs.js: the program and the lines sent to it), the screen
// (console_screen.js: the transcript, a frame at a time) and the line editor
// (line_editor.js: keys and pastes). This wires them together with the
// status line and the two buttons.
//
// Exports startConsole(compileProgram): wires the console up and runs the
// program to its first prompt.
import { ConsoleRuns } from "./console_runs.js";
import { ConsoleScreen, transcriptSurface } from "./console_screen.js";
import { LineEditor } from "./line_editor.js";
import { showCannotRun, showSaying } from "./view_parts.js";

export function startConsole(compileProgram) {
  const element = (id) => document.getElementById(id);
  const line = element("line");
  const statusNote = element("status");
  const endButton = element("end");
  const restartButton = element("restart");
  const screen = new ConsoleScreen(transcriptSurface(element("transcript"), line),
                                   (callback) => requestAnimationFrame(callback));
  const runs = new ConsoleRuns(compileProgram, {
    coming: () => screen.expectRun(),
    shown: (run) => screen.showRun(run.pieces, run.first || run.status !== null ? () => shownAll(run) : null),
    failed: (error, pieces) => {
      screen.showRun(pieces, null);
      shutLine();
      showCannotRun(statusNote, error);
    },
  });
  const editor = new LineEditor({ line, endButton, screen: element("screen") }, (texts, last) => runs.send(texts, last));

  // Once the run that started the program is on screen the page is ready,
  // the line open; once the program has ended, it says so, the line shut.
  function shownAll(run) {
    if (run.first) {
      document.body.dataset.ready = "true";
      editor.open();
    }
    if (run.status !== null) {
      shutLine();
      showSaying(statusNote, "程序已结束", "exit status " + run.status);
    }
  }

  // With the line shut, "start again" takes the place of "end of input", and
  // the next key goes to it: the focus is not left on a field that takes no
  // keys.
  function shutLine() {
    editor.shut();
    endButton.hidden = true;
    restartButton.hidden = false;
    restartButton.focus();
  }

  // A fresh start: an empty screen, then the first prompt. Until the prompt
  // is on screen the page is as it was when it loaded: the transcript busy,
  // the line shut and the page not ready.
  function begin() {
    delete document.body.dataset.ready;
    screen.begin();
    statusNote.textContent = "";
    editor.begin();
    endButton.hidden = false;
    restartButton.hidden = true;
    runs.begin();
  }

  restartButton.addEventListener("click", begin);
  begin();
}
