// The console's screen: the transcript as chunks of lines, put on screen a
// frame at a time as transcript_plan.js plans, and marked busy, for screen
// readers (and tests), while any run is to come or any chunk still waits.
// What it draws on is given to it (a surface: the page's transcript, or a
// test's stand-in), and so is the way it asks for a frame: a test can drive
// it frame by frame and count what each frame puts in.
//
// Exports ConsoleScreen and transcriptSurface.
import { chunkRun, FRAME_LINES, planFrame } from "./transcript_plan.js";

// Everything the screen keeps of one dialogue; start again makes another.
class ScreenState {
  constructor() {
    this.awaited = 0;           // runs told to come, not yet shown
    this.open = null;           // the open chunk, {node, lines}, or none
    this.openLines = 0;         // the line ends in it
    this.unshown = [];          // chunks not yet on screen, oldest first
    this.gaps = [];             // chunks to go in above others (planFrame's)
    this.fillLines = FRAME_LINES;
    this.frameAsked = false;
    this.whenShown = [];        // called in the next frame, once it has put its chunks in
  }
}

export class ConsoleScreen {
  // `surface` draws (transcriptSurface's functions); `requestFrame(callback)`
  // calls back before the next frame is painted (requestAnimationFrame).
  constructor(surface, requestFrame) {
    this.surface = surface;
    this.requestFrame = requestFrame;
    this.state = new ScreenState();
  }

  // An empty screen, busy until the runs to come are in. A frame asked for
  // before does nothing.
  begin() {
    this.state = new ScreenState();
    this.surface.clear();
    this.surface.setBusy(true);
  }

  // A run is to come: the transcript is busy until it is shown.
  expectRun() {
    ++this.state.awaited;
    this.surface.setBusy(true);
  }

  // The run that was to come brought `pieces` ({text, echo}, in order): into
  // the open chunk and the chunks they close, which wait for the next frame.
  // `onShown`, when given, is called in that frame once it has put them in.
  showRun(pieces, onShown) {
    const state = this.state;
    --state.awaited;
    const groups = chunkRun(state.openLines, pieces);
    for (const group of groups) {
      if (group.parts.length > 0 && state.open === null) {
        state.open = { node: this.surface.newChunk(), lines: 0 };
        state.unshown.push(state.open);
      }
      for (const part of group.parts) this.surface.add(state.open.node, part);
      if (group.closes) {
        this.surface.close(state.open.node);
        state.open.lines = group.lines;
        state.open = null;
      }
    }
    state.openLines = groups[groups.length - 1].lines;
    if (onShown) state.whenShown.push(onShown);
    this.askFrame(state);
  }

  askFrame(state) {
    if (state.frameAsked) return;
    state.frameAsked = true;
    this.requestFrame(() => this.frame(state));
  }

  // One frame of `state`'s dialogue, if it is still the one shown: what
  // planFrame says, then what waited for it; the transcript no longer busy
  // once nothing is to come or waits; the line in view.
  frame(state) {
    if (state !== this.state) return;
    state.frameAsked = false;
    const plan = planFrame(state);
    this.surface.append(plan.append.map((chunk) => chunk.node));
    for (const { chunk, before } of plan.inserts) this.surface.insertBefore(chunk.node, before.node);
    state.unshown = [];
    state.gaps = plan.gaps;
    state.fillLines = plan.fillLines;
    if (state.gaps.length > 0) this.askFrame(state);
    const shown = state.whenShown;
    state.whenShown = [];
    for (const onShown of shown) onShown();
    if (state.awaited === 0 && state.gaps.length === 0) this.surface.setBusy(false);
    this.surface.reveal();
  }
}

// Echoed input: in a span of its own, so that it can be told from output.
function echoSpan(text) {
  const echo = document.createElement("span");
  echo.className = "echo";
  echo.textContent = text;
  return echo;
}

// The page's surface for ConsoleScreen: chunks are spans in `transcript`
// (closed ones of the class "lines"), and `line`, the input field after
// it, is kept in view.
export function transcriptSurface(transcript, line) {
  return {
    newChunk: () => document.createElement("span"),
    add: (chunk, part) => chunk.append(part.echo ? echoSpan(part.text) : part.text),
    close: (chunk) => {
      chunk.className = "lines";
    },
    append: (chunks) => transcript.append(...chunks),
    insertBefore: (chunk, before) => transcript.insertBefore(chunk, before),
    clear: () => {
      transcript.textContent = "";
    },
    setBusy: (busy) => transcript.setAttribute("aria-busy", String(busy)),
    reveal: () => line.scrollIntoView({ block: "nearest" }),
  };
}
