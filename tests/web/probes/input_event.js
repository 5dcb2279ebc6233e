// The form's field arguments[0] given the text arguments[1], as a keyboard's
// input event brings it to the page's own handler.
// uses: input_text
input_text(arguments[0], arguments[1]);
