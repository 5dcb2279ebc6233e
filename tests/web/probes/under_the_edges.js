// The texts and controls of the view shown that lie under a phone's
// covered edges (arguments[0]: the insets in CSS px, {top, bottom, left,
// right}): the top and the sides with the page at its top, the bottom and
// the sides scrolled to its end (what lies lower meanwhile is scrolled to).
// Each as "where: tag#id left,top width×height".
const insets = arguments[0];
const leaves = [...document.querySelectorAll('main *')]
  .filter((element) => element.children.length === 0 || element.matches('a, button, input, label'));
function covered(where, under) {
  const found = [];
  for (const element of leaves) {
    const box = element.getBoundingClientRect();
    // Hidden, or kept for screen readers alone (one pixel).
    if (box.width <= 1 || box.height <= 1) continue;
    const sides = box.left < insets.left || box.right > innerWidth - insets.right;
    if (sides || under(box)) {
      found.push(`${where}: ${element.tagName.toLowerCase()}#${element.id} ` +
                 `${Math.round(box.left)},${Math.round(box.top)} ${Math.round(box.width)}×${Math.round(box.height)}`);
    }
  }
  return found;
}
window.scrollTo(0, 0);
const atTop = covered('at the top', (box) => box.top < insets.top && box.bottom > 0);
window.scrollTo(0, document.documentElement.scrollHeight);
const atEnd = covered('at the end', (box) => box.bottom > innerHeight - insets.bottom && box.top < innerHeight);
window.scrollTo(0, 0);
return atTop.concat(atEnd);
