// The box of characters start..start + length of the first text in the
// transcript that holds arguments[0] (from start counted in it).
const [text, start, length] = arguments;
const walker = document.createTreeWalker(document.getElementById('transcript'), NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
  const at = node.data.indexOf(text);
  if (at < 0) continue;
  const range = document.createRange();
  range.setStart(node, at + start);
  range.setEnd(node, at + start + length);
  const box = range.getBoundingClientRect();
  return {left: box.left, top: box.top, right: box.right, bottom: box.bottom,
          middle: (box.top + box.bottom) / 2};
}
return null;
