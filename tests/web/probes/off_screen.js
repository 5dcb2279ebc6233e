// Every text on the page drawn inside the screen's width and inside whatever
// cuts off what overflows it (text hidden on purpose, in a box of 1 px for
// screen readers only, aside), no control past the screen's edges, and the
// page no wider than the screen. The problems found.
// uses: clips_around
const problems = [];
const width = document.documentElement.clientWidth;
if (document.documentElement.scrollWidth > width)
  problems.push('the page is ' + document.documentElement.scrollWidth + ' px wide on a screen of ' + width);
const inside = (box, around) => box.left >= around.left - 0.5 && box.right <= around.right + 0.5
                                && box.top >= around.top - 0.5 && box.bottom <= around.bottom + 0.5;
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
const range = document.createRange();
for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
  if (node.parentElement.closest('script') || !node.data.trim()) continue;
  const clips = clipsAround(node.parentElement);
  if (clips.some((clip) => clip.width <= 1 && clip.height <= 1)) continue;
  range.selectNodeContents(node);
  for (const box of range.getClientRects()) {
    if (box.width === 0) continue;
    if (box.left < -0.5 || box.right > width + 0.5)
      problems.push('runs off the screen: ' + JSON.stringify(node.data.slice(0, 60)));
    else if (!clips.every((clip) => inside(box, clip)))
      problems.push('cut off: ' + JSON.stringify(node.data.slice(0, 60)));
    else continue;
    break;
  }
}
for (const control of document.querySelectorAll('input, button')) {
  const box = control.getBoundingClientRect();
  if (box.width > 0 && (box.left < -0.5 || box.right > width + 0.5))
    problems.push('the control ' + control.id + ' runs off the screen');
}
return problems;
