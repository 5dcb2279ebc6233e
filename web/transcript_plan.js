// The console's transcript as chunks of lines, and which chunks each frame
// puts on screen, and where: pure functions of plain data, no DOM, so that
// the screen (console_screen.js) only does what they say and a test can
// follow every line through them.
//
// The transcript is a row of chunks. Whole lines sit in closed chunks, shown
// as blocks, whose layout stays as it is when more comes; the line still
// open (the prompt, and what is typed after it) is the last chunk, an inline
// one, so that the input field stands right after it. A closed chunk holds a
// run's lines, up to about CHUNK_LINES of them.
//
// A frame puts the newest chunk on screen, and newer ones up to FRAME_LINES
// lines: where the person looks, so that a long paste's last lines show at
// once (a browser lays out some thousands of lines in a frame's time, at
// best); the older ones go in above them in the frames after, twice as many
// each frame up to MOST_FRAME_LINES.
//
// Exports CHUNK_LINES, FRAME_LINES, MOST_FRAME_LINES, chunkRun and planFrame.

// Each chunk is a layer of its own in the style, painted once: a frame's cost
// grows with the chunks on the page, and a paste's first frame with the lines
// of its last chunk. 1,024 lines keep both small (measured by
// bench/page_speed.py: Enter after 10,000 passes, a 2,000-line paste).
export const CHUNK_LINES = 1024;
export const FRAME_LINES = 384;
export const MOST_FRAME_LINES = 8192;

// The line ends in `text`.
function lineEnds(text) {
  let count = 0;
  for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) ++count;
  return count;
}

// Where a run's pieces go, given `openLines`, the line ends already in the
// open chunk. `pieces` are {text, echo}: each line's echo and the program's
// output, in order. Returns the groups of parts {parts, closes, lines}: the
// first goes on in the open chunk, each after a closing one starts a new
// chunk, and every group but the last closes its chunk; `lines` counts the
// line ends in the chunk by the end of the group. Output closes the chunk at
// its last line end in the last piece of output that has one, and in any
// piece that comes once the chunk holds CHUNK_LINES lines; echoes never do.
export function chunkRun(openLines, pieces) {
  let closing = pieces.length - 1;
  while (closing >= 0 && (pieces[closing].echo || !pieces[closing].text.includes("\n"))) --closing;
  let group = { parts: [], closes: false, lines: openLines };
  const groups = [group];
  const add = (text, echo) => {
    group.parts.push({ text, echo });
    group.lines += lineEnds(text);
  };
  pieces.forEach((piece, index) => {
    if (piece.echo || (index !== closing && group.lines < CHUNK_LINES)) {
      add(piece.text, piece.echo);
      return;
    }
    const lineEnd = piece.text.lastIndexOf("\n") + 1;
    if (lineEnd > 0) {
      add(piece.text.slice(0, lineEnd), false);
      group.closes = true;
      group = { parts: [], closes: false, lines: 0 };
      groups.push(group);
    }
    if (lineEnd < piece.text.length) add(piece.text.slice(lineEnd), false);
  });
  return groups;
}

// One frame's plan. `unshown` are the chunks not yet on screen, oldest
// first; `gaps` are {chunks, before}: chunks to go in before the chunk
// `before`, oldest first, the newest gap last; a chunk is any object with
// `lines`, its line ends (0 while it is open). `fillLines` is what the next
// frame that only fills gaps puts in. Returns {append, inserts, gaps,
// fillLines}: the chunks to append, in order; then {chunk, before} to insert
// in order, each just above the one before it; and the gaps and fillLines
// after the frame. A frame is due again while gaps remain. The arguments are
// left as they are.
export function planFrame({ unshown, gaps, fillLines }) {
  let budget = FRAME_LINES;
  // The newest chunks, up to the budget, at the end; the rest wait above.
  let first = unshown.length;
  while (first > 0 && (first === unshown.length || budget - unshown[first - 1].lines >= 0)) {
    budget -= unshown[--first].lines;
  }
  const left = gaps.map((gap) => ({ chunks: gap.chunks.slice(), before: gap.before }));
  if (first > 0) left.push({ chunks: unshown.slice(0, first), before: unshown[first] });
  let nextFill = fillLines;
  if (first === 0 && left.length > 0) {
    budget = fillLines;
    nextFill = Math.min(2 * fillLines, MOST_FRAME_LINES);
  }
  // Then older chunks, the newest gap first, each chunk just above the last.
  const inserts = [];
  while (budget > 0 && left.length > 0) {
    const gap = left[left.length - 1];
    const chunk = gap.chunks.pop();
    inserts.push({ chunk, before: gap.before });
    gap.before = chunk;
    budget -= chunk.lines;
    if (gap.chunks.length === 0) left.pop();
  }
  return { append: unshown.slice(first), inserts, gaps: left, fillLines: left.length > 0 ? nextFill : FRAME_LINES };
}
