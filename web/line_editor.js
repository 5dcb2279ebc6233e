// The console's line editor: the input field edits the line (Backspace,
// arrows, the phone's keyboard) and this sends it: Enter sends the line, a
// paste of several lines is type-ahead, an Enter that an input method takes
// (to confirm a pinyin composition) sends nothing, and Ctrl-D, Ctrl-Z or the
// button 结束输入 end the input after the text on the line.
//
// Exports LineEditor and endsInput.
import { isInputMethodKey } from "./view_parts.js";

// Whether a key is Ctrl-D (a Linux terminal) or Ctrl-Z (a Windows console):
// the end of the input. Control alone: Ctrl+Alt is AltGr on many layouts
// (AltGr+Z types "ż" in Polish) and Cmd is a Mac's own (Cmd-Z undoes), so
// both type or edit as usual. The letter in either case (Caps Lock), and
// where the layout's letters are not Latin (Russian), the key that stands
// for D or Z.
export function endsInput(event) {
  if (!event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return false;
  const letter = /^[a-z]$/i.test(event.key) ? event.key : String.fromCharCode(event.keyCode);
  return /^[dz]$/i.test(letter);
}

export class LineEditor {
  // Edits `line` (the input field); `send(texts, last)` sends whole lines,
  // the last one ending the input instead when `last`, and returns whether
  // it took them. `endButton` ends the input too; a tap on `screen` brings
  // the keyboard up at the prompt.
  constructor({ line, endButton, screen }, send) {
    this.line = line;
    this.send = send;
    line.addEventListener("keydown", (event) => this.key(event));
    line.addEventListener("paste", (event) => this.paste(event));
    endButton.addEventListener("click", () => {
      this.endInput();
      line.focus();
    });
    // Unless the tap selected text to copy.
    screen.addEventListener("click", () => {
      if (String(getSelection()) === "" && !line.disabled) line.focus();
    });
  }

  // An empty line, shut until open().
  begin() {
    this.line.value = "";
    this.shut();
  }

  open() {
    this.line.disabled = false;
    this.line.focus();
  }

  // The line takes no keys (the focus must go elsewhere).
  shut() {
    this.line.disabled = true;
  }

  key(event) {
    if (isInputMethodKey(event)) return;
    if (event.key === "Enter") {
      event.preventDefault();
      if (this.send([this.line.value], false)) this.line.value = "";
    } else if (endsInput(event)) {
      event.preventDefault();
      this.endInput();
    }
  }

  // The line as it stands, then the end: at once, with no line end.
  endInput() {
    if (this.send([this.line.value], true)) this.line.value = "";
  }

  // Every whole line is sent as if typed with Enter, one after another, with
  // the text around the caret; the rest stays on the line.
  paste(event) {
    const pasted = event.clipboardData.getData("text/plain");
    if (!/[\r\n]/.test(pasted)) return;
    event.preventDefault();
    const line = this.line;
    const lines = (line.value.slice(0, line.selectionStart) + pasted + line.value.slice(line.selectionEnd))
      .split(/\r\n|\r|\n/);
    const left = lines.pop();
    if (this.send(lines, false)) line.value = left;
  }
}
