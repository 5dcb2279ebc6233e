// arguments[0] put on the console's line and sent by Enter, through the
// page's own key handler (no driver's keys, which cost calls of their own).
const line = document.getElementById('line');
line.value = arguments[0];
line.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
