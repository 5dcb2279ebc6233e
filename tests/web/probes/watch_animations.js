// Kept on the page from now on: every animation or transition seen running in
// any frame, and how long it lasts.
window.animationsSeen = [];
const watch = () => {
  for (const animation of document.getAnimations()) {
    const timing = animation.effect ? animation.effect.getComputedTiming() : {};
    const target = animation.effect && animation.effect.target;
    window.animationsSeen.push({
      what: (animation.animationName || animation.transitionProperty || animation.constructor.name)
            + ' on ' + (target ? target.id || target.className || target.tagName : '?'),
      lasts: timing.endTime === Infinity ? 'for ever' : 'for ' + Math.round(timing.endTime) + ' ms',
      endless: timing.endTime === Infinity, duration: timing.endTime});
  }
  requestAnimationFrame(watch);
};
requestAnimationFrame(watch);
