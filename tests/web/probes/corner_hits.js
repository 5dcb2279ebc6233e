// The corners of the element's box (a radio choice's: its label's), 3 px
// inside, and how many of them a press there does not reach.
const element = document.getElementById(arguments[0]);
const target = element.type === 'radio' ? element.closest('label') : element;
const box = target.getBoundingClientRect();
const corners = [[box.left + 3, box.top + 3], [box.right - 3, box.top + 3], [box.left + 3, box.bottom - 3],
                 [box.right - 3, box.bottom - 3]];
return {width: box.width, height: box.height, corners, missed: corners.filter(([x, y]) => {
  const hit = document.elementFromPoint(x, y);
  return hit === null || !(hit === target || target.contains(hit));
}).length};
