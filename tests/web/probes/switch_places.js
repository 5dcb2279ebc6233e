// The switch's links as a person meets them: name, text, place.
return [...document.querySelectorAll('nav a')].map((link) => {
  const box = link.getBoundingClientRect();
  return {id: link.id, text: link.innerText, x: box.x, y: box.y};
});
