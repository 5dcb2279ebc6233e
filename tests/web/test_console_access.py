"""The console view as a person meets it, whatever they see, hold or use:
the focus where the next key goes and its ring, the caret, selecting and
copying, phones, narrow screens and large text, a screen reader, forced
colours, motion, a long session, the keyboard alone, WCAG's text spacing,
a press slid off, targets. Where the screen is compared, it is the native
program's, as a GBK console shows it. Each needs what only Chromium's
DevTools protocol gives a test: touch, emulation, screenshots of a box,
the accessibility tree.
"""


import pytest

import ax_tree
import browsers
import drawn
import keys
from ax_tree import ax_property
from facts import CANNOT_RUN, FORM_EXAMPLE, LARGE_TEXT, TARGET_PX, WORKED_EXAMPLE
from keys import CTRL_D, ENTER, SHIFT_TAB, TAB
from probes import probe
from tabbing import keyboard_problems

pytestmark = pytest.mark.part("console")


def line_problems(chromium):
    """How the focused line, empty, fails to show a caret and what is typed
    on it: the caret is pixels that differ by 3:1 or more from the same line
    with its caret made transparent, standing in a column at least half the
    text's height (it blinks, so a few looks over a second); typed text is
    pixels that differ by 4.5:1 or more from the empty line, in columns
    enough for its characters. The line is left empty."""
    problems = []
    box, font_size = chromium.script(probe("line_look"))
    chromium.script("document.getElementById('line').style.caretColor = 'transparent'")
    without, scale = chromium.shot(box, 0)
    text = "7.04,7.25,1000"
    chromium.keys(text)
    typed, _ = chromium.shot(box, 0)
    chromium.keys(keys.BACKSPACE * len(text))
    chromium.script("document.getElementById('line').style.caretColor = ''")
    inked = len(drawn.columns_changed(typed, without, 4.5))
    # A digit's strokes stand in a third of its width at least, and a
    # half-width character is half the text's height wide.
    if inked < len(text) * font_size * scale * 0.15:
        problems.append("what is typed does not show in the line: %d columns of ink for %r" % (inked, text))
    return problems + drawn.caret_problems(chromium, without, box, font_size, scale, "")


@pytest.mark.devtools("media emulation, screenshots of a box")
@pytest.mark.wcag("1.4.1", "1.4.11", "2.1.1", "2.4.3", "2.4.7", view="console")
@pytest.mark.parametrize("scheme", ["light", "dark"])
def test_focus_follows_every_action(chromium, page_url, native_program, scheme):
    """Through a whole session: after every action (the page ready, Enter
    before its answer comes and after, a paste, a click on the screen, the
    end of input by Ctrl-D and by the button, start again by Enter and by a
    click, a failure to run) the focus is where the next key goes, with a
    focus ring of 3:1; the caret, and what is typed on the line, show. The
    keys that follow each action are pressed wherever the focus is."""
    problems = []

    def focus_after(action, expected):
        problems.extend(drawn.ring_problems(chromium, expected, "after %s" % action)[0])

    def screen_after(action, expected):
        problems.extend("after %s: %s" % (action, problem) for problem in chromium.screen_problems(expected))

    with chromium.color_scheme(scheme):
        chromium.open(page_url)
        focus_after("the page is ready", "line")
        # Keys typed while the answer to Enter is still to come go to the
        # line too, as on a console.
        chromium.script(probe("hold_runs"))
        chromium.keys("1" + ENTER)
        focus_after("Enter, its answer still to come", "line")
        chromium.keys("7.04,7.25,1000" + ENTER)
        chromium.script("window.releaseRuns()")
        chromium.settle()
        focus_after("the answer", "line")
        chromium.paste("2\n")
        chromium.settle()
        focus_after("a paste", "line")
        # A click elsewhere takes the focus away; a click on the screen
        # brings it back to the prompt.
        chromium.click("h1")
        box = chromium.text_box("7216.375000")
        chromium.click_at(box["left"] + 2, box["middle"])
        focus_after("a click on the screen", "line")
        problems += line_problems(chromium)
        chromium.type("7.04,7.25,10" + CTRL_D)
        focus_after("Ctrl-D", "restart")
        screen_after("Ctrl-D", native_program.screen(WORKED_EXAMPLE + ["2"], "7.04,7.25,10")[0])
        chromium.type(ENTER)
        focus_after("start again by Enter", "line")
        chromium.type("2" + ENTER)
        chromium.click("#end")
        chromium.settle()
        focus_after("the button 结束输入", "restart")
        screen_after("the button 结束输入", native_program.screen(["2"], "")[0])
        chromium.click("#restart")
        chromium.settle()
        focus_after("start again by a click", "line")
        chromium.script(probe("fail_runs"), 1)
        chromium.type("1" + ENTER)
        focus_after("a failure to run", "restart")
        if CANNOT_RUN not in chromium.status():
            problems.append("after a failure to run the status says %r" % chromium.status())
        chromium.type(ENTER)
        focus_after("start again after a failure", "line")
        chromium.type("1" + ENTER + "7.04,7.25,1000" + ENTER)
        screen_after("start again after a failure and the worked example", native_program.screen(WORKED_EXAMPLE)[0])
    assert not problems, "\n".join(problems)


@pytest.mark.devtools("screenshots of a box")
@pytest.mark.parametrize("step", ["compile", "instantiate"])
def test_failure_at_start(chromium, page_url, native_program, step):
    """The module failing to compile, or its first run to start: the failure
    is said, the focus is on start again with its ring, and Enter there (all
    going well this time) brings the first prompt, the focus on the line."""
    once = chromium.preload("(function () {\n%s\n}).apply(null, [%r]);" % (probe("fail_once"), step))
    try:
        chromium.load(page_url)
        chromium.wait_for_failure()
    finally:
        chromium.unpreload(once)
    chromium.wait("return document.activeElement.id === 'restart'", "the focus did not go to start again")
    chromium.after_frames()
    problems = drawn.ring_problems(chromium, "restart", "after the failure")[0]
    if not problems:
        chromium.keys(ENTER)
        chromium.wait("return document.body.dataset.ready === 'true'", "start again did not get ready")
        chromium.settle()
        problems += ["after start again: " + p for p in chromium.screen_problems(native_program.first_prompt)]
        if chromium.focused() != "line":
            problems.append("after start again the focus is on %r, not on the line" % chromium.focused())
    assert not problems, "\n".join(problems)


def selection_problems(chromium, how, expected):
    """How the selection, after the gesture `how` ended, differs from
    `expected`; then how Ctrl-C's copy does."""
    problems = []
    selected, focused = chromium.script("return [String(getSelection()), document.activeElement.id]")
    if selected != expected:
        problems.append("%s selects %r, expected %r" % (how, selected[-200:], expected[-200:]))
    copied = chromium.copied_by_ctrl_c()
    if copied != expected:
        problems.append("%s, then Ctrl-C copies %r, expected %r (the focus on %r)"
                        % (how, copied[-200:], expected[-200:], focused))
    return problems


def highlight_problems(chromium):
    """How the selection, over the whole transcript, fails to show: the
    screen with it and without it must differ in half the area of the
    lines' characters at least."""
    box = chromium.box("transcript")
    _, _, inked = chromium.drawn_screen()
    text_area = sum((line["right"] - line["left"]) * (line["bottom"] - line["top"]) for line in inked if line)
    selected, scale = chromium.shot(box, 0)
    chromium.script("window.heldRange = getSelection().getRangeAt(0); getSelection().removeAllRanges();")
    plain, _ = chromium.shot(box, 0)
    chromium.script("getSelection().addRange(window.heldRange)")
    changed = sum(1 for row_now, row_before in zip(selected, plain)
                  for pixel, before in zip(row_now, row_before) if pixel != before) / scale ** 2
    if changed < text_area / 2:
        return ["the selection does not show: %.0f px² change, the text covers %.0f" % (changed, text_area)]
    return []


@pytest.mark.devtools("device emulation, screenshots of a box, the clipboard read back, touch")
@pytest.mark.wcag("3.3.7", view="console")
def test_selecting_and_copying(chromium, page_url, native_program):
    """The dialogue stays on the page as text, to select and copy: a drag
    over the whole transcript and a double-click on a figure with the
    mouse, then a selection by touch on a phone, each survives its end and
    shows; Ctrl-C copies the transcript exactly as the screen shows it."""
    expected = native_program.screen(WORKED_EXAMPLE)[0]
    chromium.open(page_url)
    chromium.type_lines(WORKED_EXAMPLE)
    problems = []
    # From before the first character to after the last (the prompt's blank).
    first = chromium.text_box(expected[:4], 0, 1)
    last = chromium.script(probe("last_text_box"))
    chromium.drag((first["left"] + 1, first["middle"]), (last["right"] - 1, last["middle"]))
    problems += selection_problems(chromium, "a drag over the transcript", expected)
    problems += highlight_problems(chromium)

    box = chromium.text_box("7072.679961", 2, 1)
    chromium.click_at((box["left"] + box["right"]) / 2, box["middle"], clicks=2)
    word = chromium.script("return String(getSelection())")
    if not word or word not in "买入投入资金7072.679961":
        problems.append("a double-click on 7072.679961 selects %r" % word)
    else:
        problems += selection_problems(chromium, "a double-click on 7072.679961", word)

    # On a phone, with the keyboard put away: a long press selects the
    # figure, and its handle is dragged to the figure's end. Chromium on
    # Linux makes no selection of its own by touch, so the test selects while
    # the finger is down; the finger moves, as on a handle, and lifts.
    with chromium.viewport(360, 740, True):
        chromium.open(page_url)
        chromium.type_lines(WORKED_EXAMPLE)
        chromium.script("document.activeElement.blur()")
        box = chromium.text_box("143.695039")
        chromium.touch("touchStart", box["left"] + 2, box["middle"])
        chromium.script(probe("select_text"), "143.695039")
        for x in range(round(box["left"]) + 10, round(box["right"]), 10):
            chromium.touch("touchMove", x, box["middle"])
        chromium.touch("touchEnd")
        chromium.after_frames()
        problems += selection_problems(chromium, "a selection by touch", "143.695039")
    assert not problems, "\n".join(problems)


@pytest.mark.devtools("a phone keyboard's Enter, an input method's commit, device emulation, touch")
def test_phone(chromium, page_url, native_program):
    """On a 360 px phone: a tap on the screen brings the keyboard up at the
    prompt; the phone keyboard's text and Enter (no physical key, so no
    code) send the worked example; the line's text is 16 px at least, below
    which Safari on an iPhone zooms the page in when the line takes the focus."""
    problems = []
    with chromium.viewport(360, 740, True):
        chromium.open(page_url)
        for number, line in enumerate(WORKED_EXAMPLE):
            if number > 0:
                # The keyboard put away, then a tap on the banner, well away
                # from the line (a finger's tap near a field lands on it).
                chromium.script("document.activeElement.blur()")
                box = chromium.text_box("举例说明")
                chromium.tap_at(box["left"] + 2, box["middle"])
                if chromium.focused() != "line":
                    problems.append("a tap on the screen puts the focus on %r, not on the line" % chromium.focused())
            chromium.insert_text(line)
            chromium.soft_enter()
            chromium.settle()
            sent = chromium.screen_problems(native_program.screen(WORKED_EXAMPLE[:number + 1])[0])
            if sent:
                problems += ["the phone keyboard's Enter after %r: %s" % (line, problem) for problem in sent]
                break
        size = chromium.script(probe("line_text_size"))
        if round(size, 1) < 16:
            problems.append("the line's text is %.1f px: below 16 px a phone zooms in on it" % size)
    assert not problems, "\n".join(problems)


def layout_problems(chromium, expected, when):
    """The screen against `expected`, and nothing off the screen or cut off."""
    problems = chromium.screen_problems(expected) + chromium.script(probe("off_screen"))
    return ["%s: %s" % (when, problem) for problem in problems]


@pytest.mark.devtools("a profile's text size, device emulation")
@pytest.mark.wcag("1.3.4", "1.4.4", "1.4.10", view="console")
@pytest.mark.parametrize("large", [False, True], ids=["text as set", "text at 200 %"])
def test_narrow_and_large(chromium, page_url, native_program, work_dir, large):
    """At 320 px, with the text as set and at twice its size (Chromium's
    own settings for the size of text, in a browser of its own): the worked
    example and the end of input, then a failure to run; nothing runs off
    the screen or is cut off. A screenshot of each end state."""
    with browsers.started("chromium", prefs=LARGE_TEXT if large else None) as narrow:
        with narrow.viewport(320, 640, True):
            narrow.open(page_url)
            narrow.type_lines(WORKED_EXAMPLE)
            narrow.type(CTRL_D)
            problems = layout_problems(narrow, native_program.screen(WORKED_EXAMPLE, "")[0], "after the end of input")
            picture = work_dir / ("narrow-320-%s.png" % ("large-text" if large else "end"))
            narrow.save_screenshot(picture)
            narrow.click("#restart")
            narrow.settle()
            narrow.script(probe("fail_runs"), 1)
            narrow.type("1" + ENTER)
            problems += layout_problems(narrow, native_program.first_prompt + "1\n", "after a failure to run")
            narrow.save_screenshot(str(picture).replace(".png", "-failure.png"))
    assert not problems, "\n".join(problems)


def status_problems(chromium, when, said, status_node):
    """How what a screen reader has of the status, `when`, is not: the same
    live region as at the start (a region added with its text is not read
    out), saying `said`, and the line's description; and each text in its
    language."""
    tree = chromium.accessibility_tree()
    status = tree.of_element("status")
    line = tree.of_element("line")
    problems = []
    heard = tree.text_under(status) if status else ""
    live = ax_property(status, "live")
    if status is None or status.get("backendDOMNodeId") != status_node or status.get("ignored"):
        problems.append("%s the status is not the live region the page had from the start" % when)
    elif live not in ("polite", "assertive") or ax_property(status, "busy"):
        problems.append("%s the status is live %r, busy %r: not announced" % (when, live, ax_property(status, "busy")))
    if said not in heard:
        problems.append("%s the status reads %r, not %r" % (when, heard, said))
    if ax_tree.description(line) != heard:
        problems.append("%s the line is described as %r, the status reads %r" % (when, ax_tree.description(line),
                                                                                heard))
    return problems + ["%s: %s" % (when, problem) for problem in chromium.script(probe("language_problems"))]


@pytest.mark.devtools("the accessibility tree")
@pytest.mark.wcag("1.3.1", "3.1.1", "3.1.2", "3.3.1", "4.1.3", view="console")
def test_screen_reader(chromium, page_url, native_program):
    """What a screen reader hears: every text in the language it is marked
    as (Chinese marked Chinese, English words marked English); the end of
    the program and a failure to run said in a live status that was in the
    page before, so they are announced as they happen; the line described
    by that status."""
    chromium.open(page_url)
    status = chromium.accessibility_tree().of_element("status")
    status_node = status.get("backendDOMNodeId") if status else None
    problems = ["at the start: %s" % problem for problem in chromium.script(probe("language_problems"))]
    if status is None or status.get("ignored") or ax_property(status, "live") not in ("polite", "assertive"):
        problems.append("at the start there is no live status for a screen reader")
    chromium.type_lines(WORKED_EXAMPLE)
    chromium.type(CTRL_D)
    _, exit_status = native_program.screen(WORKED_EXAMPLE, "")
    problems += status_problems(chromium, "after the end of input", "程序已结束 (exit status %d)" % exit_status,
                                status_node)
    chromium.type(ENTER)
    chromium.script(probe("fail_runs"), 1)
    chromium.type("1" + ENTER)
    problems += status_problems(chromium, "after a failure to run", CANNOT_RUN, status_node)
    assert not problems, "\n".join(problems)


def boundary_problems(chromium, when):
    """The console's edge and the line's underline (with the focus elsewhere)
    at 3:1 against what is inside them."""
    chromium.script("document.activeElement.blur()")
    problems = drawn.edge_problems(chromium, "screen", ("top", "bottom", "left", "right"), "console", when)
    problems += drawn.edge_problems(chromium, "line", ("bottom",), "line", when)
    chromium.script("document.getElementById('line').focus()")
    return problems


@pytest.mark.devtools("media emulation, screenshots of a box")
@pytest.mark.wcag("1.4.1", "1.4.11", "2.4.7", view="console")
@pytest.mark.parametrize("scheme", ["light", "dark"])
def test_edges_show(chromium, page_url, scheme):
    """The console's edge and the line's underline at 3:1, in the colour scheme."""
    with chromium.color_scheme(scheme):
        chromium.open(page_url)
        problems = boundary_problems(chromium, scheme + " scheme")
    assert not problems, "\n".join(problems)


@pytest.mark.devtools("media emulation, screenshots of a box")
@pytest.mark.wcag("1.4.1", "1.4.11", "2.4.7", view="console")
@pytest.mark.parametrize("scheme", ["light", "dark"])
def test_forced_colours(chromium, page_url, scheme):
    """With forced colours (Windows high contrast): the focus ring on the
    line and on each button, the caret, the console's edge and the line's
    underline all show, measured on screenshots. Forced colours force the
    caret's colour, so only taking the focus away hides it."""
    with chromium.emulated_media(forced_colors="active", prefers_color_scheme=scheme):
        chromium.open(page_url)
        problems = boundary_problems(chromium, "forced colours")
        box, font_size = chromium.script(probe("line_look"))
        chromium.script("document.getElementById('line').blur()")
        without, scale = chromium.shot(box, 0)
        chromium.script("document.getElementById('line').focus()")
        problems += drawn.caret_problems(chromium, without, box, font_size, scale, "forced colours: ")
        problems += drawn.ring_problems(chromium, "line", "forced colours:")[0]
        chromium.script("document.getElementById('end').focus()")
        problems += drawn.ring_problems(chromium, "end", "forced colours:")[0]
        chromium.script("document.getElementById('line').focus()")
        chromium.type(CTRL_D)
        problems += drawn.ring_problems(chromium, "restart", "forced colours:")[0]
    assert not problems, "\n".join(problems)


def animation_problems(chromium, reduced):
    """With reduced motion: any style that would move something, or any
    animation seen; else an animation that lasts over 5 s or for ever
    (nothing to pause it, nothing to flash)."""
    seen = chromium.script("return window.animationsSeen")
    if reduced:
        problems = ["with reduced motion: " + moving for moving in chromium.script(probe("moving_styles"))]
        return problems + (["with reduced motion %s animates %s" % (seen[0]["what"], seen[0]["lasts"])]
                           if seen else [])
    long = [animation for animation in seen if animation["endless"] or animation["duration"] > 5000]
    return ["%s animates %s: nothing to pause or stop it" % (long[0]["what"], long[0]["lasts"])] if long else []


def scroll_problems(chromium):
    """Enter sent on a screen full of dialogue: the line must be in view when
    the answer shows, and the page must not scroll after."""
    chromium.script("window.scrollTo(0, 0)")
    chromium.script("document.getElementById('line').focus({preventScroll: true})")
    chromium.insert_text("1")
    # Enter comes once the watch for its answer is set.
    at_answer, later = chromium.script(probe("scroll_at_answer"))
    problems = []
    if not at_answer["inView"]:
        problems.append("when the answer shows the line is not in view yet (the page at %.0f px)" % at_answer["y"])
    if abs(later["y"] - at_answer["y"]) > 1:
        problems.append("the page goes on scrolling after the answer: from %.0f px to %.0f px in 400 ms"
                        % (at_answer["y"], later["y"]))
    return problems


@pytest.mark.devtools("an input method's commit, device emulation, media emulation")
@pytest.mark.wcag("2.2.2", "2.3.1", view="console")
@pytest.mark.parametrize("reduced", [False, True], ids=["motion as set", "reduced motion"])
def test_motion(chromium, page_url, reduced):
    """Through typing, answers, focus moving and the end of input: nothing
    animates for more than 5 s or without end; with reduced motion, nothing
    animates at all, no style sets a transition, an animation or smooth
    scrolling, and Enter's answer is scrolled to at once on a phone full of
    dialogue."""
    with chromium.viewport(360, 640, True), chromium.emulated_media(
            **({"prefers_reduced_motion": "reduce"} if reduced else {})):
        chromium.open(page_url)
        chromium.script(probe("watch_animations"))
        chromium.paste("1\n7.04,7.25,1000\n" * 6)
        chromium.settle()
        chromium.type_lines(WORKED_EXAMPLE)
        chromium.keys(TAB)
        chromium.after_frames()
        chromium.type(SHIFT_TAB)
        problems = scroll_problems(chromium) if reduced else []
        chromium.settle()
        chromium.type(CTRL_D)
        chromium.after_frames()
        problems += animation_problems(chromium, reduced)
    assert not problems, "\n".join(problems)


LONG_PASSES = 200


def scroll_to_echo(chromium, text):
    """The mouse wheel turned until the echoed line `text` stands in the
    middle third of the view (at most 40 turns); its box, or None when the
    line is gone."""
    for _ in range(40):
        box = chromium.script(probe("echo_box"), text)
        height = chromium.script("return innerHeight")
        if box is None or height / 3 <= box["middle"] <= 2 * height / 3:
            return box
        chromium.wheel(box["middle"] - height / 2)
        chromium.after_frames()
    return chromium.script(probe("echo_box"), text)


@pytest.mark.devtools("an input method's commit, raw key events, the clipboard read back")
@pytest.mark.wcag("1.3.4", "1.4.10", "2.4.11", "3.3.7", view="console")
def test_long_session(chromium, page_url, native_program):
    """200 passes typed at 360 × 640, each trade's share count its own, each
    line sent by Enter once the last answer is in: after every answer, the
    answer and the line in view, not covered; the whole screen the native
    program's; then the first trade and one from the middle scrolled back
    to with the wheel, selected by a drag and copied."""
    lines = []
    for number in range(LONG_PASSES):
        lines += [str(1 + number % 2), "7.04,7.25,%d" % (1000 + number)]
    problems = []
    with chromium.viewport(360, 640, False):
        chromium.open(page_url)
        missed = []
        for number, text in enumerate(lines):
            if text:
                chromium.insert_text(text)
            chromium.enter_down_and_up()
            missed += ["after line %d (%r): %s" % (number + 1, text, problem)
                       for problem in chromium.script(probe("answer_in_view"))]
        if missed:
            problems += missed[:4] + ["(%d such in all)" % len(missed)]
        problems += chromium.screen_problems(native_program.screen(lines)[0])
        for text in ("7.04,7.25,1000", "7.04,7.25,%d" % (1000 + LONG_PASSES // 2)):
            box = scroll_to_echo(chromium, text)
            if box is None:
                problems.append("the earlier line %s is no longer on the screen" % text)
                continue
            if box["top"] < 0 or box["bottom"] > chromium.script("return innerHeight"):
                problems.append("the wheel does not bring %s back into view" % text)
                continue
            chromium.drag_over(box)
            selected = chromium.script("return String(getSelection())")
            copied = chromium.copied_by_ctrl_c()
            if selected != text or copied != text:
                problems.append("a drag over the earlier line %s selects %r and copies %r" % (text, selected, copied))
    assert not problems, "\n".join(problems)


@pytest.mark.not_in("webkit", "WebKitGTK's MiniBrowser keeps its window 447 px wide at least: no 360 px")
@pytest.mark.not_in("firefox", "Tab over BiDi: from the line it reaches 结束输入 twice, from start again it stays; "
                                  "not yet told apart from a fault of the page in Gecko")
@pytest.mark.wcag("1.3.2", "2.1.1", "2.1.2", "2.4.3", "3.2.1", view="console")
def test_keyboard_alone(browser, page_url, native_program):
    """At 360 × 640, Tab and Shift-Tab round every control at the start,
    with the screen full of dialogue, after the end of input and after start
    again (each reached by keys only): in reading order, back where they
    began, each control in view and uncovered when it has the focus, the
    page unchanged by the focus moving."""
    with browser.viewport(360, 640, False):
        browser.open(page_url)
        problems = keyboard_problems(browser, "at the start")
        # A screen full of dialogue: the controls below the view's edge.
        browser.paste("1\n7.04,7.25,1000\n" * 4)
        browser.settle()
        problems += keyboard_problems(browser, "with the screen full")
        browser.type("1" + ENTER + "7.04" + CTRL_D)
        problems += keyboard_problems(browser, "after the end of input")
        browser.type(ENTER)
        problems += keyboard_problems(browser, "after start again")
        browser.type("1" + ENTER + "7.04,7.25,1000" + ENTER)
        problems += ["after start again, then keys: " + problem
                     for problem in browser.screen_problems(native_program.screen(WORKED_EXAMPLE)[0])]
    assert not problems, "\n".join(problems)


@pytest.mark.devtools("device emulation")
@pytest.mark.wcag("1.4.12", view="console")
def test_text_spacing(chromium, page_url, native_program):
    """The worked example at 360 px with WCAG's text spacing: the screen as
    the native program's, nothing cut off or past the screen's edge."""
    with chromium.viewport(360, 740, True):
        chromium.open(page_url)
        chromium.script(probe("text_spacing"))
        chromium.type_lines(WORKED_EXAMPLE)
        problems = layout_problems(chromium, native_program.screen(WORKED_EXAMPLE)[0], "text spacing")
    assert not problems, "\n".join(problems)


def slide_off(browser, start, end):
    """A press at `start` (x, y) slid to `end` before its release."""
    browser.drag(start, end)
    browser.after_frames()


@pytest.mark.needs("pointer", "a press slid off before its release")
@pytest.mark.wcag("2.5.2", view="*")
def test_pointer_cancellation(browser, page_url):
    """A press on 结束输入 that slides off before release leaves the dialogue
    going; a press and release on it ends the input. In the form, a press
    slid off the switch's console link or off Shenzhen changes nothing."""
    browser.open(page_url)
    browser.type("1" + ENTER)
    button, away = browser.box("end"), browser.box("status")
    middle = (button["x"] + button["width"] / 2, button["y"] + button["height"] / 2)
    slide_off(browser, middle, (away["x"] + 5, away["y"] - 20))
    browser.settle()
    problems = []
    if browser.status() or not browser.line_open():
        problems.append("a press slid off 结束输入 ended the input: the status says %r" % browser.status())
    browser.click_at(*middle)
    browser.settle()
    if not browser.status():
        problems.append("a click on 结束输入 did not end the input")

    # The switch and the market: a press slid off changes neither the view
    # nor the choice.
    browser.open_form(page_url)
    for element_id, label, what_said, what, expected in (
            ("show-console", "控制台", "the address ends", "return location.hash", "#form"),
            ("market-2", "深圳", "the market chosen is",
             "return document.querySelector('input[name=market]:checked').value", FORM_EXAMPLE[0])):
        # Released on the heading's far end, where nothing takes a click.
        heading = browser.script("const box = document.querySelector('h1').getBoundingClientRect();"
                                 "return {right: box.right, y: box.y}")
        slide_off(browser, browser.center(element_id), (heading["right"] - 5, heading["y"] + 5))
        found = browser.script(what)
        if found != expected:
            problems.append("a press slid off %s: %s %r" % (label, what_said, found))
    assert not problems, "\n".join(problems)


@pytest.mark.devtools("device emulation, touch")
@pytest.mark.wcag("2.5.8", view="console")
def test_target_size(chromium, page_url):
    """On a 360 px phone, at the start and after the end of input: each
    button at least 24 × 24 px; the line too, or else a tap on a corner of
    the console well away from it (a target as large as the console) puts
    the focus on it."""
    problems = []
    with chromium.viewport(360, 740, True):
        chromium.open(page_url)
        for when in ("at the start", "after the end of input"):
            for element_id in ("line", "end", "restart"):
                box = chromium.box(element_id)
                # Hidden, or shut (the line after the end of input): no target.
                if box["width"] == 0 or chromium.script("return document.getElementById(arguments[0]).disabled",
                                                        element_id):
                    continue
                if box["width"] >= TARGET_PX and box["height"] >= TARGET_PX:
                    continue
                if element_id != "line":
                    problems.append("%s %s is %.0f × %.0f px" % (when, element_id, box["width"], box["height"]))
                    continue
                screen = chromium.box("screen")
                chromium.script("document.activeElement.blur()")
                chromium.tap_at(screen["x"] + 4, screen["y"] + 4)
                if chromium.focused() != "line":
                    problems.append("%s the line is %.0f × %.0f px and a tap on the console puts the focus on %r"
                                    % (when, box["width"], box["height"], chromium.focused()))
            chromium.type(CTRL_D)
    assert not problems, "\n".join(problems)
