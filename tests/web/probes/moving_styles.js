// The elements whose style would move something under reduced motion: a
// transition or an animation set, or smooth scrolling.
const moving = [];
for (const element of document.querySelectorAll('*')) {
  const style = getComputedStyle(element);
  const name = element.id || element.className || element.tagName;
  if (style.transitionDuration.split(',').some((time) => parseFloat(time) > 0))
    moving.push(name + ' has a transition of ' + style.transitionDuration);
  if (style.animationName !== 'none') moving.push(name + ' has the animation ' + style.animationName);
  if (style.scrollBehavior === 'smooth') moving.push(name + ' scrolls smoothly');
}
return [...new Set(moving)];
