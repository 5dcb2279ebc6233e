// The box of the echoed line arguments[0] (its characters, not its line end).
const [text] = arguments;
const echo = [...document.querySelectorAll('#transcript .echo')].find((span) => span.textContent === text + '\n');
if (echo === undefined) return null;
const range = document.createRange();
range.setStart(echo.firstChild, 0);
range.setEnd(echo.firstChild, text.length);
const box = range.getBoundingClientRect();
return {left: box.left, top: box.top, right: box.right, bottom: box.bottom, middle: (box.top + box.bottom) / 2};
