// What both views show and take alike: Chinese with its English beside it,
// the message for a program that cannot run, and the Enter that an input
// method keeps for itself. Touches the document only when called.
//
// Exports englishSpan, showSaying, showCannotRun and isInputMethodKey.

// `text` in parentheses, marked as English, so that a screen reader reads it
// in English beside the page's Chinese.
export function englishSpan(text) {
  const span = document.createElement("span");
  span.lang = "en";
  span.textContent = "(" + text + ")";
  return span;
}

// Puts `chinese` in `element`, and its English after it.
export function showSaying(element, chinese, english) {
  element.replaceChildren(chinese + " ", englishSpan(english));
}

// A run that failed in a way the program cannot (a browser without
// WebAssembly or GBK, or out of memory), said in `element`.
export function showCannotRun(element, error) {
  showSaying(element, "无法运行", "cannot run: " + error);
}

// Whether a key belongs to an input method (an Enter that confirms a pinyin
// composition): it comes while composing, or, where the composition ends
// first (Safari), with key code 229, "the input method's".
export function isInputMethodKey(event) {
  return event.isComposing || event.keyCode === 229;
}
