// The form's field arguments[0] given the text arguments[1], as a keyboard's
// input event brings it to the page's own handler.
const field = document.getElementById(arguments[0]);
field.value = arguments[1];
field.dispatchEvent(new InputEvent('input', {bubbles: true, inputType: 'insertText'}));
