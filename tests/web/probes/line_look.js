// The line's box and its text's size.
const line = document.getElementById('line');
const box = line.getBoundingClientRect();
return [{x: box.x, y: box.y, width: box.width, height: box.height}, parseFloat(getComputedStyle(line).fontSize)];
