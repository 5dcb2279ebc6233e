// The focused control, and whether it is hidden: out of view (after the
// browser's own scrolling to it) or under something else.
const element = document.activeElement;
if (element === null || element === document.body) return [null, false];
const box = element.getBoundingClientRect();
const hit = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
return [element.id || element.tagName, hit === null || !(hit === element || element.contains(hit))];
