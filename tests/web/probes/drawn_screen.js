// The transcript as it is drawn: its characters gathered into the lines they
// stand on by where their boxes are on the screen. A "\n" between two lines
// is a line end; a line that goes on below with no "\n" (wrapped at the
// screen's edge) is joined back. A line box's height with no character in it
// is an empty line. A character with no box, or hidden, is not drawn; one
// outside an element that cuts off what overflows it can never be seen (no
// scrolling brings it). Then, for the latest line and the input field: where
// they are, and whether they are in view, not scrolled away or covered.
// uses: clips_around
const transcript = document.getElementById('transcript');
const screen = document.getElementById('screen');
const field = document.getElementById('line');
let pitch = parseFloat(getComputedStyle(transcript).lineHeight);
const lines = [];
const problems = [];
let middle = null;  // the vertical middle of the line being gathered
let lineEnds = 0;   // how many "\n" since the last character drawn
let latest = [];    // the boxes of the latest line's characters
const cut = new Set();  // the lines with characters cut off
const inked = [];       // for each line, the box around its characters but blanks
const past = new Set(); // the lines running past the console's right edge
const edge = screen.getBoundingClientRect().right;
const range = document.createRange();
const walker = document.createTreeWalker(transcript, NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
  const hidden = getComputedStyle(node.parentElement).visibility !== 'visible';
  const clips = clipsAround(node.parentElement);
  for (let i = 0; i < node.length;) {
    const size = node.data.codePointAt(i) > 0xffff ? 2 : 1;
    const character = node.data.substr(i, size);
    range.setStart(node, i);
    range.setEnd(node, i + size);
    i += size;
    if (character === '\n') { ++lineEnds; continue; }
    // WebKit gives a character just after a line end an empty box at the
    // end of the line before, then its own: the last box with a width.
    const boxes = [...range.getClientRects()];
    const box = boxes.filter((b) => b.width > 0).pop() ?? boxes[0];
    if (hidden || box === undefined) continue;
    const boxMiddle = (box.top + box.bottom) / 2;
    if (!(pitch >= 1)) pitch = Math.max(box.height, 1);
    if (middle === null || boxMiddle > middle + pitch / 2) {
      if (middle === null || lineEnds > 0) {
        const skipped = middle === null ? 0 : Math.round((boxMiddle - middle) / pitch) - 1;
        for (let k = 0; k < skipped; ++k) lines.push('');
        lines.push('');
      }
      middle = boxMiddle;
      latest = [];
    }
    lines[lines.length - 1] += character;
    const x = (box.left + box.right) / 2;
    if (!clips.every((clip) => clip.left <= x && x <= clip.right && clip.top <= boxMiddle && boxMiddle <= clip.bottom))
      cut.add(lines.length - 1);
    latest.push(box);
    lineEnds = 0;
    if (character.trim() !== '') {
      if (box.right > edge + 1) past.add(lines.length - 1);
      const around = inked[lines.length - 1] ??= {left: box.left, top: box.top, right: box.right, bottom: box.bottom};
      around.left = Math.min(around.left, box.left);
      around.top = Math.min(around.top, box.top);
      around.right = Math.max(around.right, box.right);
      around.bottom = Math.max(around.bottom, box.bottom);
    }
  }
}
for (let k = 0; k < lineEnds; ++k) lines.push('');
if (cut.size > 0) problems.push(cut.size + ' lines cut off, the first ' + JSON.stringify(lines[Math.min(...cut)]));
// The console wraps its lines (blanks may hang past the edge).
if (past.size > 0)
  problems.push(past.size + ' lines past the right edge, the first ' + JSON.stringify(lines[Math.min(...past)]));
// In view: what a person would touch there is the console itself.
const seen = (box, target) => {
  const hit = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  return hit !== null && (target === null ? screen.contains(hit) : hit === target);
};
if (!latest.every((box) => seen(box, null))) problems.push('the latest line is not in view');
if (!field.disabled) {
  const box = field.getBoundingClientRect();
  if (box.height < 8 || !seen(box, field)) problems.push('the input field is not in view');
  // Room for ten half-width characters at least: what is typed shows.
  if (box.width < 5 * parseFloat(getComputedStyle(field).fontSize)) problems.push('the input field is too narrow');
  // Where the next character would go: on the line after the last line end,
  // or after the prompt (on the next line where it does not fit).
  const last = latest[latest.length - 1];
  const below = ((box.top + box.bottom) / 2 - middle) / pitch - lineEnds;
  if (last !== undefined && !(Math.abs(below) < 0.5 ? lineEnds > 0 || box.left >= last.right - 1
                                                    : lineEnds === 0 && below > 0.5 && below < 1.5))
    problems.push('the input field is not after the latest line');
}
return [lines.join('\n'), problems, inked];
