"""The console view: the screen is exactly what a GBK console shows for the
same keys, the native program's output when it waits after each line with
each line echoed where it was typed, both in the text the page holds and
as drawn (probes/drawn_screen.js). Typed lines, Backspace, Enter on either
key, pastes into a line holding text, an input method's Enter, Ctrl-D and
Ctrl-Z on real keyboards' layouts, start again, typing ahead, generated
dialogues good and hostile, markup typed as text. The keys that follow each
action are pressed wherever the focus is, never by aiming at the field.
"""

import pytest

import generate_trades
from facts import MARKUP_LINES, PASTED_MARKUP, SEED, TITLE, WORKED_EXAMPLE, WORKED_FIGURES
from keys import BACKSPACE, CTRL_D, CTRL_Z, ENTER, HOME, LEFT, RETURN, SELECT_LEFT
from probes import probe

pytestmark = pytest.mark.part("console")


def typed(browser, keys, expect_focus, problems, action):
    """`keys` pressed where the focus is, the page settled; the focus must
    then be on `expect_focus`."""
    browser.type(keys)
    where = browser.focused()
    if where != expect_focus:
        problems.append("after %s the focus is on %s, not on %s" % (action, where, expect_focus))


def keys_left_to_browser(browser, chords_only):
    """The keys pressed since probes/keys_left_to_browser.js was set whose
    browser's own action still comes (the page did not prevent it): with
    `chords_only`, only Ctrl-D and Ctrl-Z among them."""
    pressed = browser.script("return window.keysLeftToBrowser || []")
    return [key for key, control, taken in pressed
            if not taken and (not chords_only or control and key.lower() in ("d", "z"))]


def ended_problems(browser, status, line_left):
    """After the end of input: the status, the line shut, the focus on start
    again, the browser's own action for the key not taken."""
    problems = []
    note, enabled = browser.status(), browser.line_open()
    if "(exit status %d)" % status not in note or enabled:
        problems.append("after the end of input: status note %r, line enabled %s" % (note, enabled))
    left = keys_left_to_browser(browser, chords_only=True)
    if left:
        problems.append("the browser's own action for %r comes too (the page did not prevent it)" % left)
    if browser.focused() != "restart":
        problems.append("after the end of input the focus is on %s, not on start again" % browser.focused())
    if line_left is not None and browser.value("line") != line_left:
        problems.append("after the end of input the line holds %r" % browser.value("line"))
    return problems


def test_first_prompt_before_any_key(browser, page_url, native_program):
    """The first prompt before any key, the focus on the line."""
    browser.open(page_url)
    problems = browser.screen_problems(native_program.first_prompt)
    if browser.focused() != "line":
        problems.append("the page is ready and the focus is on %s, not on the line" % browser.focused())
    assert not problems, "\n".join(problems)


def test_backspace_edits_and_enter_sends(browser, page_url, native_program):
    """Backspace edits the line before Enter sends it, on the main keys and
    as the driver's Enter (the keypad's in Chromium and Firefox): the
    worked example."""
    browser.open(page_url)
    problems = []
    typed(browser, "3" + BACKSPACE + "1" + RETURN, "line", problems, "Enter on the main keys")
    typed(browser, "7.05" + BACKSPACE + "4,7.25,1000" + ENTER, "line", problems, "Enter")
    problems += browser.screen_problems(native_program.screen(WORKED_EXAMPLE)[0])
    assert not problems, "\n".join(problems)


# Lines typed with real keys: (name, lines, text and end-of-input key or None).
TYPED_CASES = [
    ("worked example, Shanghai", ["1", "7.04,7.25,1000"], None),
    ("Shenzhen, blanks after the commas", ["2", "7.04, 7.25, 1000"], None),
    ("junk lines at the prompt and in the trade line",
     ["abc", "1", "x,y,z", "1", "7.04,7.25,1000", "-", "中文", "2", "7.04;7.25;1000"], None),
    ("market numbers other than 1 and 2",
     ["3", "0", "-1", "4294967297", "+2", "002", "7.04,7.25,1000", "1.5", "7.25,1000"], None),
    ("answers typed ahead on one line", ["1 7.04,7.25,1000 2 7.04,7.25,1000 1"], None),
    ("full-width commas are not commas", ["1", "7.04，7.25，1000", "2", "7.04,7.25，1000"], None),
    ("a trade line spread over lines", ["1", "7.04,", "", "7.25,", "1000"], None),
    ("characters GBK lacks arrive as ?", ["ÿ1", "2", "7.04,7.25,1000\u0e01"], None),
    ("Ctrl-D ends the input after the text on the line", ["1", "7.04,7.25,"], ("1000", CTRL_D)),
    ("Ctrl-Z ends the input on an empty line", ["2", "7.04,7.25,1000"], ("", CTRL_Z)),
]


@pytest.mark.wcag("1.3.2", "2.4.11", "3.3.1", "3.3.3", view="console")
@pytest.mark.parametrize("lines, ending", [case[1:] for case in TYPED_CASES], ids=[case[0] for case in TYPED_CASES])
def test_typed(browser, page_url, native_program, lines, ending):
    """Each line typed where the focus is and sent by Enter; an ending key
    after the last, then start again: by Enter after Ctrl-D (the focus is on
    start again), by a click after Ctrl-Z."""
    problems = []
    browser.open(page_url)
    browser.script(probe("keys_left_to_browser"))
    for line in lines:
        typed(browser, line + ENTER, "line", problems, "Enter after %r" % line)
    if ending is not None:
        browser.type(ending[0] + ending[1])
    expected, status = native_program.screen(lines, ending[0] if ending else None)
    problems += browser.screen_problems(expected)
    if ending is not None:
        problems += ended_problems(browser, status, "")
        # Start again by Enter where the driver's Enter clicks a button
        # (not Firefox's: see firefox_bridge.py).
        if ending[1] == CTRL_D and browser.keys_activate_buttons:
            browser.keys(ENTER)
        else:
            browser.click("#restart")
        browser.wait("return document.body.dataset.ready === 'true' && "
                     "document.getElementById('transcript').getAttribute('aria-busy') === 'false'",
                     "start again did not get ready")
        problems += ["after start again: " + p for p in browser.screen_problems(native_program.first_prompt)]
        if browser.focused() != "line":
            problems.append("after start again the focus is on %s, not on the line" % browser.focused())
    assert not problems, "\n".join(problems)


def test_end_button_and_start_again_by_click(browser, page_url, native_program):
    """The button 结束输入 ends the input, the focus goes to start again, and
    a click there starts afresh with the focus on the line."""
    problems = []
    browser.open(page_url)
    browser.script(probe("keys_left_to_browser"))
    typed(browser, "2" + ENTER + "7.04,7.25,", "line", problems, "Enter")
    browser.click("#end")
    browser.settle()
    expected, status = native_program.screen(["2"], "7.04,7.25,")
    problems += browser.screen_problems(expected) + ended_problems(browser, status, "")
    # Until the new prompt is on screen, the log is busy (a screen reader
    # waits for it) and the page is not ready (the line is still shut): read
    # in the click's own task, before the new program can answer. test_typed
    # clicks start again through the driver.
    begun = browser.script("document.getElementById('restart').click();"
                           "return [document.body.dataset.ready || null,"
                           " document.getElementById('transcript').getAttribute('aria-busy')]")
    if begun != [None, "true"]:
        problems.append("just after start again: ready %r, transcript busy %r" % tuple(begun))
    browser.wait("return document.body.dataset.ready === 'true'", "start again did not get ready")
    browser.settle()
    if browser.focused() != "line":
        problems.append("after start again by a click the focus is on %s" % browser.focused())
    typed(browser, "1" + ENTER + "7.04,7.25,1000" + ENTER, "line", problems, "the worked example")
    problems += browser.screen_problems(native_program.screen(WORKED_EXAMPLE)[0])
    assert not problems, "\n".join(problems)


# Pastes and input methods into a line that may already hold text: (name,
# steps, the lines they send, the text they leave on the line). A step is
# ("keys", keys pressed at the caret), ("paste", text through the clipboard),
# ("compose", an input method's text being composed), ("commit", the text it
# confirms) or ("enter", the key code the browser reports, Enter pressed as
# the system delivers it: 229 when an input method took the key). Then a
# plain Enter must send the text left on the line, as it stands.
EDIT_CASES = [
    # Text on the line joins the pasted text: the first pasted line is
    # sent with what stood before the caret, the last stays with what
    # stood after it.
    ("paste after text: the text before the caret is sent with the first line",
     [("keys", "1" + ENTER + "7.04,"), ("paste", "7.25,1000\n2\n7.04,7.25,")],
     ["1", "7.04,7.25,1000", "2"], "7.04,7.25,"),
    ("paste before text: the text after the caret stays, after the last line",
     [("keys", ",7.25,1000" + HOME), ("paste", "1\n7.04")], ["1"], "7.04,7.25,1000"),
    ("paste over a selection in the middle of the line",
     [("keys", "1" + ENTER + "7.04,9.99,1000" + LEFT * 5 + SELECT_LEFT * 4),
      ("paste", "7.25,1000\n2\n7.04,7.25")],
     ["1", "7.04,7.25,1000", "2"], "7.04,7.25,1000"),
    # The unfinished last line is on the line, unsent, the caret after it.
    ("paste ending in an unfinished line, then more typed",
     [("paste", "1\n7.04,7.25,10"), ("keys", "00")], ["1"], "7.04,7.25,1000"),
    ("paste of no line end into the middle of the line (the browser's own)",
     [("keys", "1" + ENTER + "7.04,1000" + LEFT * 4), ("paste", "7.25,")], ["1"], "7.04,7.25,1000"),
    # Every line end a clipboard brings: CR LF is one line end, not two.
    ("paste with CR line ends", [("paste", "1\r7.04,7.25,1000\r2\r")], ["1", "7.04,7.25,1000", "2"], ""),
    ("paste with CR LF line ends", [("paste", "2\r\n7.04,7.25,1000\r\n1\r\n")], ["2", "7.04,7.25,1000", "1"], ""),
    ("paste with LF, CR and CR LF mixed, empty lines among them",
     [("paste", "1\n\r\n7.04,\r\r\n7.25,1000\n\n2\r\n7.04,7.25,1000")],
     ["1", "", "7.04,", "", "7.25,1000", "", "2"], "7.04,7.25,1000"),
    # Enter that confirms a pinyin composition confirms it and sends nothing.
    ("input method: Enter confirms a composition between typed text",
     [("keys", "7.04,1000" + LEFT * 4), ("compose", "qi"), ("enter", 229), ("commit", "7.25,")],
     [], "7.04,7.25,1000"),
    ("input method: Enter during a composition with its own key code",
     [("keys", "2" + ENTER), ("compose", "zhong"), ("enter", 13), ("commit", "中")], ["2"], "中"),
    ("input method: Enter after the composition ended, still the input method's (Safari's order)",
     [("compose", "zhongwen"), ("commit", "中文"), ("enter", 229)], [], "中文"),
]
KEYS_AND_PASTES = [case for case in EDIT_CASES if all(kind in ("keys", "paste") for kind, _ in case[1])]
INPUT_METHODS = [case for case in EDIT_CASES if case not in KEYS_AND_PASTES]


def edit_problems(browser, native_program, steps, lines, left):
    """The steps taken, the focus on the line after each: the lines sent,
    the text left on the line; then Enter sends it."""
    problems = []
    for kind, argument in steps:
        if kind == "keys":
            browser.keys(argument)
        elif kind == "paste":
            browser.paste(argument)
        elif kind == "compose":
            browser.compose(argument)
        elif kind == "commit":
            browser.insert_text(argument)
        else:
            browser.enter_key(argument)
        browser.settle()
        if browser.focused() != "line":
            problems.append("after the %s %r the focus is on %s" % (kind, argument, browser.focused()))
    problems += browser.screen_problems(native_program.screen(lines)[0])
    on_line = browser.value("line")
    if on_line != left:
        problems.append("on the line %r, expected %r" % (on_line, left))
    browser.type(ENTER)
    expected = native_program.screen(lines + [left])[0]
    problems += ["after Enter: " + problem for problem in browser.screen_problems(expected)]
    return problems


@pytest.mark.wcag("3.2.2", view="console")
@pytest.mark.parametrize("steps, lines, left", [case[1:] for case in KEYS_AND_PASTES],
                         ids=[case[0] for case in KEYS_AND_PASTES])
def test_keys_and_pastes(browser, page_url, native_program, steps, lines, left):
    """A paste is type-ahead with CR, LF or CR LF, into a line holding text."""
    browser.open(page_url)
    problems = edit_problems(browser, native_program, steps, lines, left)
    assert not problems, "\n".join(problems)


@pytest.mark.devtools("an input method's composition")
@pytest.mark.wcag("3.2.2", view="console")
@pytest.mark.parametrize("steps, lines, left", [case[1:] for case in INPUT_METHODS],
                         ids=[case[0] for case in INPUT_METHODS])
def test_input_method_enter(chromium, page_url, native_program, steps, lines, left):
    """Enter during and just after a pinyin input method's composition
    confirms it and sends nothing."""
    chromium.open(page_url)
    problems = edit_problems(chromium, native_program, steps, lines, left)
    assert not problems, "\n".join(problems)


# Generated passes pasted at once.
GENERATED_PASSES = 300


def generated_lines(passes, seed):
    """`passes` passes as a person would paste them: mostly good ones, one in
    eight hostile (cross-target's malformed passes: typed ahead, full-width
    commas, Chinese, exponents, nan, thousands of digits), as text. A byte
    no keyboard types (NUL, DEL, one GBK cannot decode) is a character GBK
    lacks instead, which the page sends as "?"."""
    text = generate_trades.generate_passes(passes, seed).encode("latin-1").decode("gbk", errors="replace")
    text = "".join("ÿ" if character == "\ufffd" or (ord(character) < 32 and character not in "\n\t")
                   or ord(character) == 127 else character for character in text)
    return text.split("\n")[:-1]


def test_generated_dialogue_pasted(browser, page_url, native_program):
    """Generated passes, good and hostile, pasted at once: type-ahead, a
    line at a time; then Ctrl-D."""
    lines = generated_lines(GENERATED_PASSES, SEED)
    browser.open(page_url)
    browser.paste("\n".join(lines) + "\n")
    browser.settle()
    browser.type(CTRL_D)
    problems = browser.screen_problems(native_program.screen(lines, "")[0])
    assert not problems, "%d passes (%d lines): %s" % (GENERATED_PASSES, len(lines), "\n".join(problems))


@pytest.mark.wcag("2.4.2", view="console")
def test_text_is_text(browser, page_url, native_program):
    """Markup, entities and quotes typed and pasted show exactly as a GBK
    console shows them, and run nothing: the title stays."""
    browser.open(page_url)
    problems = []
    pasted = PASTED_MARKUP + ["<i>ß ＜１＞</i>"]
    for line in MARKUP_LINES:
        typed(browser, line + ENTER, "line", problems, "Enter after %r" % line)
    browser.paste("\n".join(pasted) + "\n1\n")
    browser.settle()
    problems += browser.screen_problems(native_program.screen(MARKUP_LINES + pasted + ["1"])[0])
    title = browser.script("return document.title")
    if title != TITLE:
        problems.append("the page's title became %r" % title)
    assert not problems, "\n".join(problems)


# An emoji keyboard's text, through the input method's commit.
COMPOSED_LINE = "<i>😀 ß ＜１＞</i>"


@pytest.mark.devtools("an input method's commit")
@pytest.mark.wcag("2.4.2", view="console")
def test_composed_text_is_text(chromium, page_url, native_program):
    """Markup typed, composed and pasted: on screen exactly as a GBK console
    shows it, the title unchanged."""
    chromium.open(page_url)
    for line in MARKUP_LINES:
        chromium.type(line + ENTER)
    chromium.insert_text(COMPOSED_LINE)
    chromium.type(ENTER)
    chromium.paste("\n".join(PASTED_MARKUP) + "\n1\n")
    chromium.settle()
    problems = chromium.screen_problems(native_program.screen(MARKUP_LINES + [COMPOSED_LINE] + PASTED_MARKUP
                                                              + ["1"])[0])
    if chromium.script("return document.title") != TITLE:
        problems.append("the page's title became %r" % chromium.script("return document.title"))
    assert not problems, "\n".join(problems)


# The worked example's looks: (width, height, a phone by device emulation,
# colour scheme, the screenshot kept).
WORKED_LOOKS = [(900, 700, False, "light", "worked-example.png"),
                (360, 740, True, "light", "worked-example-360.png"),
                (900, 700, False, "dark", "worked-example-dark.png"),
                (360, 740, True, "dark", "worked-example-dark-360.png")]


@pytest.mark.devtools("device emulation, the colour scheme")
@pytest.mark.wcag("1.3.4", "1.4.3", view="console")
@pytest.mark.parametrize("width, height, phone, scheme, picture", WORKED_LOOKS,
                         ids=[look[4][:-4] for look in WORKED_LOOKS])
def test_worked_example(chromium, page_url, native_program, work_dir, report, width, height, phone, scheme,
                        picture):
    """The three figures on screen, and the whole screen as a console draws
    it, every line in view showing ink on a screenshot; the page as wide as
    the screen, nothing wider, the banner's rule on one line. A screenshot
    kept."""
    with chromium.viewport(width, height, phone), chromium.color_scheme(scheme):
        chromium.open(page_url)
        chromium.type_lines(WORKED_EXAMPLE)
        screen = chromium.screen()
        problems = ["missing %r" % figure for figure in WORKED_FIGURES if figure + "\n" not in screen]
        problems += chromium.screen_problems(native_program.screen(WORKED_EXAMPLE)[0])
        problems += ["no ink on the screenshot: %r" % line for line in chromium.lines_without_ink()]
        inner_width, overflow, rule_lines = chromium.script(probe("page_width"))
        if overflow or inner_width != width or rule_lines != 1:
            problems.append("window %d px wide, wider than it: %s, the 36-character rule on %d lines"
                            % (inner_width, overflow, rule_lines))
        chromium.save_screenshot(work_dir / picture)
    report("screenshot %s" % (work_dir / picture))
    assert not problems, "\n".join(problems)


ENDS = None  # the chord ends the input
# (name, the key down as the keyboard sends it: modifiers (Alt 1, Ctrl 2,
# Meta/Cmd 4, Shift 8), key, code, key code, the text it types, the editing
# command it carries on a Mac; then ENDS, or the line it leaves after "7.04").
KEY_CASES = [
    ("Ctrl-D", (2, "d", "KeyD", 68, None, None), ENDS),
    ("Ctrl-Z with Caps Lock on", (2, "Z", "KeyZ", 90, None, None), ENDS),
    ("Ctrl-D on a Dvorak layout (D where QWERTY has H)", (2, "d", "KeyH", 68, None, None), ENDS),
    ("Ctrl-D on a Russian layout (the key types в)", (2, "в", "KeyD", 68, None, None), ENDS),
    ("AltGr+Z on a Polish layout, Ctrl+Alt on Windows, types ż", (3, "ż", "KeyZ", 90, "ż", None), "7.04ż"),
    ("AltGr+D, Ctrl+Alt, on a layout where it types đ", (3, "đ", "KeyD", 68, "đ", None), "7.04đ"),
    ("Cmd-Z on a Mac undoes the typing", (4, "z", "KeyZ", 90, None, ["undo"]), ""),
    ("Cmd-D on a Mac (a bookmark) is not the end", (4, "d", "KeyD", 68, None, None), "7.04"),
    ("Ctrl+Shift+Z (redo) is not the end", (10, "Z", "KeyZ", 90, None, None), "7.04"),
]


def press_chord(chromium, modifiers, key, code, key_code, text, commands):
    """The key down, the character it types, the key up, as Chromium gets
    them from the system. Chromium on Linux types nothing for a character
    that comes with Ctrl held (on Windows AltGr's does), so the character
    comes with no modifiers; it is still typed only when the page left the
    key down alone."""
    down = dict(type="rawKeyDown", modifiers=modifiers, key=key, code=code, windowsVirtualKeyCode=key_code,
                nativeVirtualKeyCode=key_code)
    if commands:
        down["commands"] = commands
    chromium.key_event(**down)
    if text:
        chromium.key_event(type="char", key=key, code=code, text=text, unmodifiedText=text)
    chromium.key_event(type="keyUp", modifiers=modifiers, key=key, code=code, windowsVirtualKeyCode=key_code,
                       nativeVirtualKeyCode=key_code)


@pytest.mark.devtools("key events of other keyboard layouts")
@pytest.mark.wcag("2.1.1", "2.1.4", "3.2.2", view="console")
@pytest.mark.parametrize("chord, left", [case[1:] for case in KEY_CASES], ids=[case[0] for case in KEY_CASES])
def test_keys_that_end_the_input(chromium, page_url, native_program, chord, left):
    """Only Ctrl-D and Ctrl-Z end the input, as the key events of real
    keyboards send them (Caps Lock, Dvorak, Russian), and the browser's own
    action for those keys does not come too; AltGr (Ctrl+Alt on Windows)
    types its letters, a Mac's Cmd-Z undoes, and neither Cmd-D nor
    Ctrl+Shift+Z ends the dialogue."""
    chromium.open(page_url)
    chromium.type("1" + ENTER + "7.04")
    chromium.script(probe("keys_left_to_browser"))
    press_chord(chromium, *chord)
    chromium.settle()
    problems = []
    if left is ENDS:
        expected, status = native_program.screen(["1"], "7.04")
        problems += chromium.screen_problems(expected)
        if "(exit status %d)" % status not in chromium.status():
            problems.append("the input did not end: the status says %r" % chromium.status())
        if keys_left_to_browser(chromium, chords_only=False):
            problems.append("the browser's own action for the key comes too")
    elif chromium.status() or not chromium.line_open():
        problems.append("the dialogue ended: the status says %r" % chromium.status())
    elif chromium.value("line") != left:
        problems.append("the line holds %r, expected %r" % (chromium.value("line"), left))
    else:
        chromium.type(ENTER)
        problems += chromium.screen_problems(native_program.screen(["1", left])[0])
    assert not problems, "\n".join(problems)


TYPED_AHEAD = ["1", "7.04,7.25,1000", "2", "7.04, 7.25, 2000", "abc", "1", "x,y,z", "7.04,7.25,3000",
               "3", "2", "7.04,", "", "7.25,1000", "1", "10,20,100", "2", "9.99,8.88,500", "中文", "1",
               "7.04,7.25,100", "2", "0.01,0.02,1", "1", "7.04,7.25,1000 2"]


@pytest.mark.devtools("CPU throttling")
@pytest.mark.parametrize("rate, held_back", [(1, False), (6, False), (1, True)],
                         ids=["full speed", "CPU slowed 6 times", "runs held back until the last Enter"])
def test_typing_ahead(chromium, page_url, native_program, rate, held_back):
    """Two dozen lines typed with real keys, each with Enter, none waiting
    for its answer: the native screen, each answer after its own line. At
    full speed, with the CPU slowed six times, and with the runs held back
    until the last Enter, as on a phone too slow to keep up (Chromium under
    WebDriver keeps up with keys even slowed, so only holding them back
    makes the runs fall behind)."""
    chromium.open(page_url)
    if held_back:
        chromium.script(probe("hold_runs"))
    with chromium.cpu_slowed(rate):
        chromium.keys("".join(line + ENTER for line in TYPED_AHEAD))
        if held_back:
            chromium.script("window.releaseRuns()")
        chromium.settle()
    problems = chromium.screen_problems(native_program.screen(TYPED_AHEAD)[0])
    if chromium.value("line"):
        problems.append("left on the line: %r" % chromium.value("line"))
    assert not problems, "\n".join(problems)


def leftover_problems(chromium, native_program, when):
    """What is left of the last dialogue after start again: anything but
    the first prompt, an empty open line with the focus, and a silent status."""
    found = chromium.script(probe("leftovers"))
    expected = {"text": native_program.first_prompt, "status": "", "busy": "false", "selected": "", "line": "",
                "disabled": False, "focus": "line", "end": True, "restart": False}
    what = {"text": "the screen", "status": "the status", "busy": "the transcript's busy mark",
            "selected": "the selection", "line": "the line holds", "disabled": "the line shut",
            "focus": "the focus on", "end": "the button 结束输入 shown", "restart": "the button 重新开始 shown"}
    problems = ["after %s, %s: %r, expected %r" % (when, what[key], found[key], expected[key])
                for key in expected if found[key] != expected[key]]
    tree = chromium.accessibility_tree()
    status = tree.of_element("status")
    heard = tree.text_under(status) if status else ""
    if heard:
        problems.append("after %s a screen reader hears the status %r" % (when, heard))
    return problems


@pytest.mark.devtools("the accessibility tree")
@pytest.mark.wcag("4.1.3", view="console")
def test_start_again_leaves_nothing(chromium, page_url, native_program):
    """Start again after the end of input, with part of the dialogue
    selected, by a click; and after a failure to run that left typed text
    on the shut line, by Enter: the first prompt and nothing else."""
    chromium.open(page_url)
    chromium.type("1" + ENTER + "7.04,7.25,1000" + ENTER + "2" + CTRL_D)
    chromium.drag_over(chromium.text_box("7216.375000"))
    assert chromium.script("return String(getSelection())"), "no text could be selected before starting again"
    chromium.click("#restart")
    chromium.wait("return !document.getElementById('line').disabled", "the line did not open again")
    problems = leftover_problems(chromium, native_program, "the end of input and start again by a click")

    # The next run fails, held back until keys are typed after its line.
    chromium.script(probe("fail_runs"), 1)
    chromium.script(probe("hold_runs"))
    chromium.keys("1" + ENTER + "7.04")
    chromium.script("window.releaseRuns()")
    chromium.wait_for_failure()
    chromium.keys(ENTER)
    chromium.wait("return !document.getElementById('line').disabled", "the line did not open again")
    problems += leftover_problems(chromium, native_program, "a failure to run and start again by Enter")
    assert not problems, "\n".join(problems)

