// The form's field `id` given `text`, as a keyboard's input event brings it
// to the page's own handler.
function input_text(id, text) {
  const field = document.getElementById(id);
  field.value = text;
  field.dispatchEvent(new InputEvent('input', {bubbles: true, inputType: 'insertText'}));
}
