// Decoded here (no request: the page's policy allows none), then read
// pixel by pixel; the background is the console's, just inside its border.
const [png, lines, boxes] = arguments;
return new Promise((done) => {
const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
createImageBitmap(new Blob([bytes], {type: 'image/png'})).then((bitmap) => {
  const canvas = document.createElement('canvas');
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext('2d');
  context.drawImage(bitmap, 0, 0);
  const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
  const scale = bitmap.width / innerWidth;
  const at = (x, y) => (Math.floor(y * scale) * bitmap.width + Math.floor(x * scale)) * 4;
  const corner = document.getElementById('screen').getBoundingClientRect();
  const background = pixels.slice(at(corner.left + 2, corner.top + 2), at(corner.left + 2, corner.top + 2) + 3);
  const blank = [];
  boxes.forEach((box, index) => {
    if (box === null || box.top < 0 || box.bottom > innerHeight) return;
    for (let y = box.top; y < box.bottom; y += 1 / scale)
      for (let x = box.left; x < box.right; x += 1 / scale) {
        const pixel = at(x, y);
        if ([0, 1, 2].some((channel) => Math.abs(pixels[pixel + channel] - background[channel]) > 96)) return;
      }
    blank.push(lines[index]);
  });
  done(blank);
}, (error) => done(['the screenshot did not decode: ' + error]));
});
