// Each address of arguments[0] loaded as an image, as one JSON string: by
// address, its [width, height] in pixels, or null where it did not load.
const load = (url) => new Promise((resolve) => {
  const image = new Image();
  image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
  image.onerror = () => resolve(null);
  image.src = url;
});
return Promise.all(arguments[0].map(load)).then((sizes) =>
  JSON.stringify(Object.fromEntries(arguments[0].map((url, i) => [url, sizes[i]]))));
