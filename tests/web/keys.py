"""The keys the page's tests press: WebDriver's key codes, which every
driver here takes; a modifier is held until given again."""

BACKSPACE = "\ue003"
TAB = "\ue004"
RETURN = "\ue006"  # Enter on the main keys: code "Enter" in every driver here
# Enter as WebDriver names it: Chromium's and Firefox's drivers send the
# numeric keypad's (code "NumpadEnter"), WebKitGTK's the main key's.
ENTER = "\ue007"
SHIFT = "\ue008"
CONTROL = "\ue009"
END = "\ue010"
HOME = "\ue011"
LEFT = "\ue012"
RIGHT = "\ue014"
CTRL_D = CONTROL + "d" + CONTROL
CTRL_Z = CONTROL + "z" + CONTROL
SHIFT_TAB = SHIFT + TAB + SHIFT
SELECT_LEFT = SHIFT + LEFT + SHIFT
CTRL_V = CONTROL + "v" + CONTROL
