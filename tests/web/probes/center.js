// The middle of the element of id arguments[0], scrolled into view, once
// the page has stopped scrolling (Space on a page scrolls it smoothly).
const element = document.getElementById(arguments[0]);
return new Promise((done) => {
  let last = null;
  const look = () => {
    element.scrollIntoView({block: 'center', behavior: 'instant'});
    const box = element.getBoundingClientRect();
    const now = [box.left + box.width / 2, box.top + box.height / 2];
    if (last !== null && now[0] === last[0] && now[1] === last[1]) done(now);
    else { last = now; requestAnimationFrame(look); }
  };
  look();
});
