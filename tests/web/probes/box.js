// The box of the element of id arguments[0] in the viewport.
const box = document.getElementById(arguments[0]).getBoundingClientRect();
return {x: box.x, y: box.y, width: box.width, height: box.height};
