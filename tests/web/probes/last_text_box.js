// The right end and middle of the transcript's last box of text.
const range = document.createRange();
range.selectNodeContents(document.getElementById('transcript'));
const boxes = range.getClientRects();
const box = boxes[boxes.length - 1];
return {right: box.right, middle: (box.top + box.bottom) / 2};
