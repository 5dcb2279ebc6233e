// A paste of arguments[0] on the console's line, as the clipboard's event
// brings it to the page's own handler.
const data = new DataTransfer();
data.setData('text/plain', arguments[0]);
document.getElementById('line').dispatchEvent(
  new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
