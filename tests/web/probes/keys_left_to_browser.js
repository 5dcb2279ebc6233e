// From now on, each key pressed as the window hears it after the page:
// [key, Control held, whether the page took it (prevented the browser's own
// action for it: Ctrl-D a bookmark in Firefox, Ctrl-Z undo)].
window.keysLeftToBrowser = [];
addEventListener('keydown', (event) => keysLeftToBrowser.push([event.key, event.ctrlKey, event.defaultPrevented]));
