// The first occurrence of arguments[0] in the transcript selected, as a
// long press and a handle would.
const [text] = arguments;
const walker = document.createTreeWalker(document.getElementById('transcript'), NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
  const at = node.data.indexOf(text);
  if (at >= 0) { getSelection().setBaseAndExtent(node, at, node, at + text.length); return true; }
}
return false;
