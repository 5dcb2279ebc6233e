// The box of the label around the market choice arguments[0]: what a
// person sees and presses as that choice.
const box = document.getElementById(arguments[0]).closest('label').getBoundingClientRect();
return {x: box.x, y: box.y, width: box.width, height: box.height};
