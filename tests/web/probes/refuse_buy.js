// The buy price focused and selected, for a phone keyboard's text to replace.
const field = document.getElementById('buy');
field.focus();
field.select();
