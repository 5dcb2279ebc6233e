// Whether a box of the page (a DOMRect) is on screen whole, and what is
// drawn at its middle is the element `target` or inside it: nothing covers
// it. A helper: a probe uses it by a line "// uses: visible".
const visible = (box, target) => {
  if (box.top < -0.5 || box.bottom > innerHeight + 0.5 || box.left < -0.5 || box.right > innerWidth + 0.5)
    return false;
  const hit = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  return hit !== null && (hit === target || target.contains(hit));
};
