// The boxes of the elements around `element` that cut off what overflows
// them: overflow hidden or clipped, paint containment, a clip (text kept
// for screen readers only), and a control's own box. A helper: a probe uses it
// by a line "// uses: clips_around".
const clipsAround = (element) => {
  const boxes = [];
  for (let around = element; around !== null; around = around.parentElement) {
    const style = getComputedStyle(around);
    if (/hidden|clip/.test(style.overflowX + style.overflowY) || /paint|strict|content/.test(style.contain)
        || style.clip !== 'auto' || around.matches('button, input'))
      boxes.push(around.getBoundingClientRect());
  }
  return boxes;
};
