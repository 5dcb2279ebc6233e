#!/usr/bin/python3
"""The promises the page tradecalc.html makes to the person using it, each
held by a check that fails when the promise breaks: in headless Chromium,
opened from disk, through the keys, clicks, taps, clipboard and screen a
person has (WebDriver, and Chromium's DevTools protocol where a script
cannot act as a person: touch, a phone's keyboard, other keyboard layouts,
the colour scheme, the accessibility tree). Where the screen is compared, it
is compared with the native program's, as a GBK console shows it.

The promises are the README's (its part on the browser), the help line's
("Enter sends a line · Ctrl-D or Ctrl-Z ends the input · runs offline,
sends nothing") and what any console a person knows does. Those held here:

 1. The focus is where the next key goes, after every action: the page
    ready, Enter (before its answer comes and after), a paste, a click on
    the screen, the end of input (by Ctrl-D or the button), starting again
    (by Enter or a click), a failure to run (before the first prompt too:
    check_failure_at_start). The keys that follow each
    action are pressed wherever the focus is, never by aiming at the field,
    and the screen must come out as the native program's. The focus shows:
    the ring around the focused element, measured on screenshots with and
    without the focus, must differ from the unfocused look by 3:1 at least
    over the area of a 1 px line around the element, in the light and in
    the dark colour scheme; the caret, and what is typed on the line, show
    in both.                                                   check_focus
 2. The dialogue stays on the page as text, to select and copy: a drag with
    the mouse over the whole transcript, a double-click on a figure and a
    selection made by touch all survive the click or the lifted finger that
    ends them, and the selection shows; Ctrl-C then copies the transcript
    exactly as the screen shows it, line ends and all.
                                                check_selecting_and_copying
 3. Phones: a tap on the screen brings the keyboard up at the prompt; the
    phone keyboard's Enter (no physical key, so no code) sends the line;
    the line's text is 16 px at least, below which Safari on an iPhone
    zooms the page in when the line takes the focus.           check_phone
    At 320 px wide, and at 320 px with the text at twice its size
    (Chromium's minimum and default font sizes set to 32 px, as a person
    enlarging text in the browser's settings), nothing runs off the screen
    or is cut off, after the end of input and after a failure to run.
                                                     check_narrow_and_large
 4. What a screen reader hears: every text is in the language it is marked
    as (Chinese marked Chinese, English words marked English); the end of
    the program and a failure to run are said in a live status that was in
    the page before, so they are announced as they happen; the line is
    described by that status.                          check_screen_reader
 5. Only Ctrl-D and Ctrl-Z end the input, as the key events of real
    keyboards send them (Caps Lock, Dvorak, Russian), and the browser's own
    action for those keys does not come too; AltGr (Ctrl+Alt on Windows)
    types its letters, a Mac's Cmd-Z undoes, and neither Cmd-D nor
    Ctrl+Shift+Z ends the dialogue.                             check_keys
 6. Text stays text: what is typed, composed or pasted shows exactly as the
    characters a GBK console shows, whatever it holds (angle brackets,
    ampersands, quotes, markup, characters GBK lacks).  check_text_is_text

Held by browser_test.py: the screen is what a GBK console shows, in the text
and as drawn (every case there), with ink on its screenshots in the light
and the dark colour scheme, wide and on a phone; Enter sends and Backspace edits; a paste is
type-ahead with CR, LF or CR LF; an input method's Enter only confirms;
Ctrl-D and Ctrl-Z end the input and start again starts afresh; no request
leaves the page and the policy allows nothing else. Held by
page_audit_test.py: the transcript is a polite live log, busy while a run is
pending; the line is named; axe-core finds nothing; the exact policy.

Runs with Debian's /usr/bin/python3 (python3-selenium), chromium and
chromium-driver.

    promises_test.py --page tradecalc.html --reference NATIVE_PROGRAM --work-dir DIR
"""

import argparse
import os
import pathlib
import statistics
import sys
import time

from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import (CTRL_D, DRAWN_SCREEN, WAIT_SECONDS, Page, color_scheme,  # noqa: E402
                          console_screen, first_line, output_when_waiting, report, run_checks, start_browser,
                          viewport)
from page_audit_test import HOLD_RUNS, AccessibilityTree, ax_property  # noqa: E402
from screen_pixels import contrast, shot  # noqa: E402

WORKED_EXAMPLE = ["1", "7.04,7.25,1000"]
# CSS pixels around the focused element where its focus ring may be drawn.
RING_MARGIN = 8


def first_prompt(reference):
    return output_when_waiting(reference, b"").decode("gbk")


def fail_next_run(driver):
    """The next run fails as a run out of memory does (through the page's
    own hook, on which every run of the program waits). Runs after it are as
    before."""
    driver.execute_script("""
        tradecalcTestHooks.failRuns(new RangeError(
          'WebAssembly.Memory.grow(): Out of memory: Maximum memory size exceeded'), 1);""")


def status_text(driver):
    return driver.find_element(By.ID, "status").text


def click_at(driver, x, y, clicks=1):
    """The mouse's left button clicked `clicks` times at (x, y) in the viewport."""
    actions = ActionBuilder(driver)
    actions.pointer_action.move_to_location(round(x), round(y))
    for _ in range(clicks):
        actions.pointer_action.pointer_down().pointer_up()
    actions.perform()


def tap_at(driver, x, y):
    """A finger on the screen at (x, y) and off again."""
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
    time.sleep(0.2)  # the click the browser makes of the tap comes after


# The box of characters `start`..`start + length` of the first text in the
# transcript that holds `text` (from `start` counted in it).
TEXT_BOX = """
    const [text, start, length] = arguments;
    const walker = document.createTreeWalker(document.getElementById('transcript'), NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      const at = node.data.indexOf(text);
      if (at < 0) continue;
      const range = document.createRange();
      range.setStart(node, at + start);
      range.setEnd(node, at + start + length);
      const box = range.getBoundingClientRect();
      return {left: box.left, top: box.top, right: box.right, bottom: box.bottom,
              middle: (box.top + box.bottom) / 2};
    }
    return null;
"""


def text_box(driver, text, start=0, length=None):
    box = driver.execute_script(TEXT_BOX, text, start, len(text) - start if length is None else length)
    if box is None:
        raise AssertionError("%r is not on the screen" % text)
    return box


# ---- 1. Focus and caret ------------------------------------------------------------

FOCUSED = """
    const element = document.activeElement;
    const box = element.getBoundingClientRect();
    return [element === document.body ? 'nothing' : element.id || element.tagName,
            {x: box.x, y: box.y, width: box.width, height: box.height}];
"""


def focus_ring(driver):
    """(what has the focus, the area in CSS px² that its focus changes by
    3:1 or more, the area of a 1 px line around it, the median contrast of
    that change): from screenshots of the focused element with and without
    the focus. The focus goes back after."""
    target, box = driver.execute_script(FOCUSED)
    if target == "nothing":
        return target, 0, 0, 0
    focused, scale = shot(driver, box, RING_MARGIN)
    driver.execute_script("document.activeElement.blur()")
    unfocused, _ = shot(driver, box, RING_MARGIN)
    driver.execute_script("document.getElementById(arguments[0]).focus()", target)
    changes = [contrast(now, before) for now_row, before_row in zip(focused, unfocused)
               for now, before in zip(now_row, before_row) if now != before]
    strong = [ratio for ratio in changes if ratio >= 3]
    area, needed = len(strong) / scale ** 2, 2 * (box["width"] + box["height"])
    return target, area, needed, statistics.median((strong if area >= needed else changes) or [1])


def line_problems(driver):
    """How the focused line, empty, fails to show a caret and what is typed
    on it: the caret is pixels that differ by 3:1 or more from the same line
    with its caret made transparent, standing in a column at least half the
    text's height (it blinks, so a few looks over a second); typed text is
    pixels that differ by 4.5:1 or more from the empty line, in columns
    enough for its characters. The line is left empty."""
    problems = []
    box, font_size = driver.execute_script("""
        const line = document.getElementById('line');
        const box = line.getBoundingClientRect();
        return [{x: box.x, y: box.y, width: box.width, height: box.height},
                parseFloat(getComputedStyle(line).fontSize)];""")

    def columns_changed(now, before, ratio):
        """How many pixels changed by `ratio` or more, in each column that has any."""
        columns = {}
        for row_now, row_before in zip(now, before):
            for x, (pixel, earlier) in enumerate(zip(row_now, row_before)):
                if contrast(pixel, earlier) >= ratio:
                    columns[x] = columns.get(x, 0) + 1
        return columns

    driver.execute_script("document.getElementById('line').style.caretColor = 'transparent'")
    without, scale = shot(driver, box, 0)
    text = "7.04,7.25,1000"
    ActionChains(driver).send_keys(text).perform()
    typed, _ = shot(driver, box, 0)
    ActionChains(driver).send_keys(Keys.BACKSPACE * len(text)).perform()
    driver.execute_script("document.getElementById('line').style.caretColor = ''")
    inked = len(columns_changed(typed, without, 4.5))
    # A digit's strokes stand in a third of its width at least, and a
    # half-width character is half the text's height wide.
    if inked < len(text) * font_size * scale * 0.15:
        problems.append("what is typed does not show in the line: %d columns of ink for %r" % (inked, text))

    tallest = 0
    for _ in range(8):
        with_caret, _ = shot(driver, box, 0)
        tallest = max([tallest] + list(columns_changed(with_caret, without, 3).values()))
        if tallest >= font_size * scale / 2:
            return problems
        time.sleep(0.15)
    return problems + ["no caret in the line: at most %d px of it in a column, %.0f needed"
                       % (tallest, font_size * scale / 2)]


def check_focus(page_url, reference, driver):
    """Through a whole session, in each colour scheme: after every action,
    the focus where the next key goes and a focus ring of 3:1; the caret."""
    failures = 0
    for scheme in ("light", "dark"):
        with color_scheme(driver, scheme):
            page = Page(driver, page_url)
            problems, ratios = [], []

            def focus_after(action, expected):
                target, area, needed, ratio = focus_ring(driver)
                if target != expected:
                    problems.append("after %s the focus is on %s, not on %s" % (action, target, expected))
                elif area < needed:
                    problems.append("after %s the focus ring of %s: %.0f px² changed by 3:1 or more, "
                                    "%.0f needed (its contrast %.2f:1)" % (action, target, area, needed, ratio))
                ratios.append((ratio, target))

            def screen_after(action, expected):
                problems.extend("after %s: %s" % (action, problem) for problem in page.screen_problems(expected))

            try:
                focus_after("the page is ready", "line")
                # Keys typed while the answer to Enter is still to come go to the
                # line too, as on a console.
                driver.execute_script(HOLD_RUNS)
                ActionChains(driver).send_keys("1" + Keys.ENTER).perform()
                focus_after("Enter, its answer still to come", "line")
                ActionChains(driver).send_keys("7.04,7.25,1000" + Keys.ENTER).perform()
                driver.execute_script("window.releaseRuns()")
                page.settle()
                focus_after("the answer", "line")
                page.paste("2\n")
                focus_after("a paste", "line")
                # A click elsewhere takes the focus away; a click on the screen
                # brings it back to the prompt.
                driver.find_element(By.TAG_NAME, "h1").click()
                box = text_box(driver, "7216.375000")
                click_at(driver, box["left"] + 2, box["middle"])
                focus_after("a click on the screen", "line")
                problems += line_problems(driver)
                page.keys("7.04,7.25,10" + CTRL_D)
                focus_after("Ctrl-D", "restart")
                expected, _ = console_screen(reference, ["1", "7.04,7.25,1000", "2"], "7.04,7.25,10")
                screen_after("Ctrl-D", expected)
                page.keys(Keys.ENTER)
                focus_after("start again by Enter", "line")
                page.keys("2" + Keys.ENTER)
                driver.find_element(By.ID, "end").click()
                page.settle()
                focus_after("the button 结束输入", "restart")
                expected, _ = console_screen(reference, ["2"], "")
                screen_after("the button 结束输入", expected)
                driver.find_element(By.ID, "restart").click()
                page.settle()
                focus_after("start again by a click", "line")
                fail_next_run(driver)
                page.keys("1" + Keys.ENTER)
                focus_after("a failure to run", "restart")
                if "无法运行" not in status_text(driver):
                    problems.append("after a failure to run the status says %r" % status_text(driver))
                page.keys(Keys.ENTER)
                focus_after("start again after a failure", "line")
                page.keys("1" + Keys.ENTER + "7.04,7.25,1000" + Keys.ENTER)
                expected, _ = console_screen(reference, WORKED_EXAMPLE)
                screen_after("start again after a failure and the worked example", expected)
            except (WebDriverException, AssertionError) as error:
                # A key that went nowhere can leave the next step nothing to act on.
                problems.append("the session could not go on: %s" % first_line(error))
        weakest = "" if problems else " (the weakest ring %.2f:1, on %s)" % min(ratios)
        failures += report("focus follows every action and shows, %s scheme%s" % (scheme, weakest), problems)
    return failures


# Set before the page's script runs: the first compile, or the first run's
# instantiation, fails; the next succeeds.
FAIL_ONCE = """
    const original = WebAssembly.%s;
    WebAssembly.%s = () => {
      WebAssembly.%s = original;
      return Promise.reject(new RangeError('WebAssembly.%s(): Out of memory'));
    };"""


def check_failure_at_start(page_url, reference, driver):
    """The module failing to compile, or its first run to start: the failure
    is said, the focus is on start again, and Enter there (all going well
    this time) brings the first prompt, the focus on the line."""
    failures = 0
    for step in ("compile", "instantiate"):
        problems = []
        once = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                      {"source": FAIL_ONCE % ((step,) * 4)})
        try:
            driver.get(page_url)
            WebDriverWait(driver, WAIT_SECONDS).until(lambda d: "无法运行" in status_text(d))
        finally:
            driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": once["identifier"]})
        time.sleep(0.2)  # anything the page does after saying so
        target, area, needed, _ = focus_ring(driver)
        if target != "restart" or area < needed:
            problems.append("after the failure the focus is on %s, its ring %.0f px² of %.0f"
                            % (target, area, needed))
        else:
            ActionChains(driver).send_keys(Keys.ENTER).perform()
            WebDriverWait(driver, WAIT_SECONDS).until(
                lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))
            page = Page.__new__(Page)
            page.driver, page.line = driver, driver.find_element(By.ID, "line")
            page.settle()
            problems += ["after start again: " + problem for problem in page.screen_problems(first_prompt(reference))]
            focused = driver.execute_script("return document.activeElement.id")
            if focused != "line":
                problems.append("after start again the focus is on %r, not on the line" % focused)
        failures += report("the first %s fails: said, start again focused, and it starts" % step, problems)
    return failures


# ---- 2. Selecting and copying ---------------------------------------------------------

def clipboard_after_copy(driver):
    """Ctrl-C pressed where the focus is, then the system clipboard's text."""
    driver.execute_script("navigator.clipboard.writeText('')")
    ActionChains(driver).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()
    return driver.execute_async_script("""
        const done = arguments[0];
        navigator.clipboard.readText().then(done, (error) => done('the clipboard: ' + error));""")


def selection_problems(driver, how, expected):
    """How the selection, after the gesture `how` ended, differs from
    `expected`; then how Ctrl-C's copy does."""
    problems = []
    selected, focused = driver.execute_script(
        "return [String(getSelection()), document.activeElement.id]")
    if selected != expected:
        problems.append("%s selects %r, expected %r" % (how, selected[-200:], expected[-200:]))
    copied = clipboard_after_copy(driver)
    if copied != expected:
        problems.append("%s, then Ctrl-C copies %r, expected %r (the focus on %r)"
                        % (how, copied[-200:], expected[-200:], focused))
    return problems


def highlight_problems(driver):
    """How the selection, over the whole transcript, fails to show: the
    screen with it and without it must differ in half the area of the
    lines' characters at least."""
    box = driver.execute_script(
        "const box = document.getElementById('transcript').getBoundingClientRect();"
        "return {x: box.x, y: box.y, width: box.width, height: box.height};")
    _, _, inked = driver.execute_script(DRAWN_SCREEN)
    text_area = sum((line["right"] - line["left"]) * (line["bottom"] - line["top"]) for line in inked if line)
    selected, scale = shot(driver, box, 0)
    driver.execute_script("window.heldRange = getSelection().getRangeAt(0); getSelection().removeAllRanges();")
    plain, _ = shot(driver, box, 0)
    driver.execute_script("getSelection().addRange(window.heldRange)")
    changed = sum(1 for row_now, row_before in zip(selected, plain)
                  for pixel, before in zip(row_now, row_before) if pixel != before) / scale ** 2
    if changed < text_area / 2:
        return ["the selection does not show: %.0f px² change, the text covers %.0f" % (changed, text_area)]
    return []


def check_selecting_and_copying(page_url, reference, driver):
    """A drag over the whole transcript and a double-click on a figure with
    the mouse, then a selection by touch on a phone: each survives its end
    and copies as shown."""
    driver.execute_cdp_cmd("Browser.grantPermissions", {
        "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    expected, _ = console_screen(reference, WORKED_EXAMPLE)
    page = Page(driver, page_url)
    for line in WORKED_EXAMPLE:
        page.keys(line + Keys.ENTER)
    problems = []
    # From before the first character to after the last (the prompt's blank).
    first = text_box(driver, expected[:4], 0, 1)
    last = driver.execute_script("""
        const transcript = document.getElementById('transcript');
        const range = document.createRange();
        range.selectNodeContents(transcript);
        const boxes = range.getClientRects();
        const box = boxes[boxes.length - 1];
        return {right: box.right, middle: (box.top + box.bottom) / 2};""")
    actions = ActionBuilder(driver)
    actions.pointer_action.move_to_location(round(first["left"] + 1), round(first["middle"])).pointer_down()
    actions.pointer_action.move_to_location(round(last["right"] - 1), round(last["middle"])).pointer_up()
    actions.perform()
    problems += selection_problems(driver, "a drag over the transcript", expected)
    problems += highlight_problems(driver)

    box = text_box(driver, "7072.679961", 2, 1)
    click_at(driver, (box["left"] + box["right"]) / 2, box["middle"], clicks=2)
    word = driver.execute_script("return String(getSelection())")
    if not word or word not in "买入投入资金7072.679961":
        problems.append("a double-click on 7072.679961 selects %r" % word)
    else:
        problems += selection_problems(driver, "a double-click on 7072.679961", word)

    # On a phone, with the keyboard put away: a long press selects the
    # figure, and its handle is dragged to the figure's end. Chromium on
    # Linux makes no selection of its own by touch, so the test selects while
    # the finger is down; the finger moves, as on a handle, and lifts.
    with viewport(driver, 360, 740, True):
        page = Page(driver, page_url)
        for line in WORKED_EXAMPLE:
            page.keys(line + Keys.ENTER)
        driver.execute_script("document.activeElement.blur()")
        box = text_box(driver, "143.695039")
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": "touchStart", "touchPoints": [{"x": box["left"] + 2, "y": box["middle"]}]})
        driver.execute_script("""
            const walker = document.createTreeWalker(document.getElementById('transcript'), NodeFilter.SHOW_TEXT);
            for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
              const at = node.data.indexOf('143.695039');
              if (at >= 0) getSelection().setBaseAndExtent(node, at, node, at + 10);
            }""")
        for x in range(round(box["left"]) + 10, round(box["right"]), 10):
            driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                "type": "touchMove", "touchPoints": [{"x": x, "y": box["middle"]}]})
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        time.sleep(0.2)
        problems += selection_problems(driver, "a selection by touch", "143.695039")
    return report("a selection by mouse and by touch survives its end; Ctrl-C copies the screen as shown",
                  problems)


# ---- 3. Phones ------------------------------------------------------------------------

def soft_enter(driver):
    """The Enter (or "send") key of a phone's keyboard: no physical key, so
    no code; the key code Enter's."""
    for kind in ("keyDown", "keyUp"):
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": kind, "key": "Enter", "code": "", "windowsVirtualKeyCode": 13, "text": "\r"})


def check_phone(page_url, reference, driver):
    """On a 360 px phone: a tap on the screen brings the keyboard up at the
    prompt; the phone keyboard's text and Enter send the worked example;
    the line's text is 16 px at least."""
    problems = []
    with viewport(driver, 360, 740, True):
        page = Page(driver, page_url)
        for number, line in enumerate(WORKED_EXAMPLE):
            if number > 0:
                # The keyboard put away, then a tap on the banner, well away
                # from the line (a finger's tap near a field lands on it).
                driver.execute_script("document.activeElement.blur()")
                box = text_box(driver, "举例说明")
                tap_at(driver, box["left"] + 2, box["middle"])
                focused = driver.execute_script("return document.activeElement.id")
                if focused != "line":
                    problems.append("a tap on the screen puts the focus on %r, not on the line" % focused)
            driver.execute_cdp_cmd("Input.insertText", {"text": line})
            soft_enter(driver)
            page.settle()
            expected, _ = console_screen(reference, WORKED_EXAMPLE[:number + 1])
            sent = page.screen_problems(expected)
            if sent:
                problems += ["the phone keyboard's Enter after %r: %s" % (line, problem) for problem in sent]
                break
        # As drawn: a transform that shrinks the line shrinks its text too.
        size = driver.execute_script("""
            const line = document.getElementById('line');
            return parseFloat(getComputedStyle(line).fontSize) * line.getBoundingClientRect().width / line.offsetWidth;""")
        if round(size, 1) < 16:
            problems.append("the line's text is %.1f px: below 16 px a phone zooms in on it" % size)
    return report("on a phone: a tap brings the keyboard up, its Enter sends the line, the line's text %.0f px"
                  % size, problems)


# Every text on the page drawn inside the screen's width and inside whatever
# cuts off what overflows it (text hidden on purpose, in a box of 1 px for
# screen readers only, aside), no control past the screen's edges, and the
# page no wider than the screen.
OFF_SCREEN = r"""
    const problems = [];
    const width = document.documentElement.clientWidth;
    if (document.documentElement.scrollWidth > width)
      problems.push('the page is ' + document.documentElement.scrollWidth + ' px wide on a screen of ' + width);
    const clipsAround = (element) => {
      const boxes = [];
      for (let around = element; around !== null; around = around.parentElement) {
        const style = getComputedStyle(around);
        if (/hidden|clip/.test(style.overflowX + style.overflowY) || /paint|strict|content/.test(style.contain)
            || style.clip !== 'auto' || around.matches('button, input'))
          boxes.push(around.getBoundingClientRect());
      }
      return boxes;
    };
    const inside = (box, around) => box.left >= around.left - 0.5 && box.right <= around.right + 0.5
                                    && box.top >= around.top - 0.5 && box.bottom <= around.bottom + 0.5;
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      if (node.parentElement.closest('script') || !node.data.trim()) continue;
      const clips = clipsAround(node.parentElement);
      if (clips.some((clip) => clip.width <= 1 && clip.height <= 1)) continue;
      range.selectNodeContents(node);
      for (const box of range.getClientRects()) {
        if (box.width === 0) continue;
        if (box.left < -0.5 || box.right > width + 0.5)
          problems.push('runs off the screen: ' + JSON.stringify(node.data.slice(0, 60)));
        else if (!clips.every((clip) => inside(box, clip)))
          problems.push('cut off: ' + JSON.stringify(node.data.slice(0, 60)));
        else continue;
        break;
      }
    }
    for (const control of document.querySelectorAll('input, button')) {
      const box = control.getBoundingClientRect();
      if (box.width > 0 && (box.left < -0.5 || box.right > width + 0.5))
        problems.push('the control ' + control.id + ' runs off the screen');
    }
    return problems;
"""


def layout_problems(driver, page, expected, when):
    problems = page.screen_problems(expected) + driver.execute_script(OFF_SCREEN)
    return ["%s: %s" % (when, problem) for problem in problems]


def check_narrow_and_large(page_url, reference, work_dir):
    """At 320 px, with the text as set and at twice its size: the worked
    example and the end of input, then a failure to run; a screenshot of
    each end state."""
    failures = 0
    # Chromium's settings for the size of text (chrome://settings/fonts):
    # 32 px by default and at the least, twice the 16 px the page is made for.
    large_text = {"webkit": {"webprefs": {"default_font_size": 32, "default_fixed_font_size": 32,
                                          "minimum_font_size": 32}}}
    for text, prefs in (("text as set", None), ("text at 200 %", large_text)):
        driver = start_browser(900, 1000, prefs)
        try:
            with viewport(driver, 320, 640, True):
                page = Page(driver, page_url)
                for line in WORKED_EXAMPLE:
                    page.keys(line + Keys.ENTER)
                page.keys(CTRL_D)
                expected, _ = console_screen(reference, WORKED_EXAMPLE, "")
                problems = layout_problems(driver, page, expected, "after the end of input")
                name = "narrow-320-%s.png" % ("large-text" if prefs else "end")
                driver.save_screenshot(os.path.join(work_dir, name))
                driver.find_element(By.ID, "restart").click()
                page.settle()
                fail_next_run(driver)
                page.keys("1" + Keys.ENTER)
                problems += layout_problems(driver, page, first_prompt(reference) + "1\n", "after a failure to run")
                driver.save_screenshot(os.path.join(work_dir, name.replace(".png", "-failure.png")))
            failures += report("at 320 px, %s: nothing runs off the screen or is cut off" % text, problems)
        finally:
            driver.quit()
    return failures


# ---- 4. What a screen reader hears ----------------------------------------------------

# Each text the page shows or reads out (its title among them) with the
# language it is marked as being in, where that is not the text's own:
# Han characters are Chinese; two or more English words in a row, English.
LANGUAGE_PROBLEMS = r"""
    const problems = [];
    const check = (text, element) => {
      const marked = element.closest('[lang]');
      const lang = marked ? marked.lang : '';
      if (/\p{Script=Han}/u.test(text) && !/^zh(-|$)/i.test(lang))
        problems.push(JSON.stringify(text.trim()) + ' is Chinese, marked ' + JSON.stringify(lang));
      const english = text.match(/[A-Za-z]+(?:[ ,:]+[A-Za-z]+)+/);
      if (english && !/^en(-|$)/i.test(lang))
        problems.push(JSON.stringify(english[0]) + ' is English, marked ' + JSON.stringify(lang));
    };
    check(document.title, document.documentElement);
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      if (!node.parentElement.closest('script')) check(node.data, node.parentElement);
    }
    return problems;
"""


def status_problems(driver, when, said, status_node):
    """How what a screen reader has of the status, `when`, is not: the same
    live region as at the start (a region added with its text is not read
    out), saying `said`, and the line's description."""
    tree = AccessibilityTree(driver)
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
    description = (line or {}).get("description", {}).get("value", "")
    if description != heard:
        problems.append("%s the line is described as %r, the status reads %r" % (when, description, heard))
    return problems + ["%s: %s" % (when, problem) for problem in driver.execute_script(LANGUAGE_PROBLEMS)]


def check_screen_reader(page_url, reference, driver):
    """The languages, and the live status, at the start, after the end of
    input and after a failure to run."""
    page = Page(driver, page_url)
    tree = AccessibilityTree(driver)
    status = tree.of_element("status")
    status_node = status.get("backendDOMNodeId") if status else None
    problems = ["at the start: %s" % problem for problem in driver.execute_script(LANGUAGE_PROBLEMS)]
    if status is None or status.get("ignored") or ax_property(status, "live") not in ("polite", "assertive"):
        problems.append("at the start there is no live status for a screen reader")
    for line in WORKED_EXAMPLE:
        page.keys(line + Keys.ENTER)
    page.keys(CTRL_D)
    _, exit_status = console_screen(reference, WORKED_EXAMPLE, "")
    problems += status_problems(driver, "after the end of input", "程序已结束 (exit status %d)" % exit_status,
                                status_node)
    page.keys(Keys.ENTER)
    fail_next_run(driver)
    page.keys("1" + Keys.ENTER)
    problems += status_problems(driver, "after a failure to run", "无法运行", status_node)
    return report("a screen reader hears each text in its language, the end and a failure as they happen",
                  problems)


# ---- 5. Which keys end the input ----------------------------------------------------------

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


def press_chord(driver, modifiers, key, code, key_code, text, commands):
    """The key down, the character it types, the key up, as Chromium gets
    them from the system. Chromium on Linux types nothing for a character
    that comes with Ctrl held (on Windows AltGr's does), so the character
    comes with no modifiers; it is still typed only when the page left the
    key down alone."""
    down = {"type": "rawKeyDown", "modifiers": modifiers, "key": key, "code": code,
            "windowsVirtualKeyCode": key_code, "nativeVirtualKeyCode": key_code}
    if commands:
        down["commands"] = commands
    driver.execute_cdp_cmd("Input.dispatchKeyEvent", down)
    if text:
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": "char", "key": key, "code": code, "text": text, "unmodifiedText": text})
    driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
        "type": "keyUp", "modifiers": modifiers, "key": key, "code": code,
        "windowsVirtualKeyCode": key_code, "nativeVirtualKeyCode": key_code})


def check_keys(page_url, reference, driver):
    failures = 0
    for name, chord, left in KEY_CASES:
        page = Page(driver, page_url)
        page.keys("1" + Keys.ENTER + "7.04")
        # Heard on the window after the page: whether the browser's own
        # action for the key (Ctrl-D a bookmark, Ctrl-Z undo) still comes.
        driver.execute_script("""
            window.keysLeftToBrowser = [];
            addEventListener('keydown', (event) => keysLeftToBrowser.push(!event.defaultPrevented));""")
        press_chord(driver, *chord)
        page.settle()
        problems = []
        if left is ENDS:
            expected, status = console_screen(reference, ["1"], "7.04")
            problems += page.screen_problems(expected)
            if "(exit status %d)" % status not in status_text(driver):
                problems.append("the input did not end: the status says %r" % status_text(driver))
            if driver.execute_script("return keysLeftToBrowser.some((left) => left)"):
                problems.append("the browser's own action for the key comes too")
        else:
            on_line = page.line.get_attribute("value")
            if status_text(driver) or not page.line.is_enabled():
                problems.append("the dialogue ended: the status says %r" % status_text(driver))
            elif on_line != left:
                problems.append("the line holds %r, expected %r" % (on_line, left))
            else:
                page.keys(Keys.ENTER)
                expected, _ = console_screen(reference, ["1", left])
                problems += page.screen_problems(expected)
        failures += report(name, problems)
    return failures


# ---- 6. Text stays text ---------------------------------------------------------------------

MARKUP_LINES = ["<b>1</b>", "&amp; &lt;i&gt; \"2\" '2' &#49;", "<img src=x onerror=\"document.title=1\">"]
COMPOSED_LINE = "<i>😀 ß ＜１＞</i>"
PASTED_LINES = ["<script>1</script>", "<!-- 2 -->&nbsp;<br>"]


def check_text_is_text(page_url, reference, driver):
    """Markup, entities and quotes typed, composed (an emoji keyboard's
    text, through the input method's commit) and pasted: on screen exactly
    as a GBK console shows them."""
    page = Page(driver, page_url)
    for line in MARKUP_LINES:
        page.keys(line + Keys.ENTER)
    driver.execute_cdp_cmd("Input.insertText", {"text": COMPOSED_LINE})
    page.keys(Keys.ENTER)
    page.paste("\n".join(PASTED_LINES) + "\n1\n")
    expected, _ = console_screen(reference, MARKUP_LINES + [COMPOSED_LINE] + PASTED_LINES + ["1"])
    problems = page.screen_problems(expected)
    title = driver.title
    if title != "tradecalc 股票交易计算器":
        problems.append("the page's title became %r" % title)
    return report("markup, entities and quotes typed, composed and pasted show as text, as GBK shows them",
                  problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--work-dir", required=True)
    args = parser.parse_args()
    os.makedirs(args.work_dir, exist_ok=True)
    page_url = pathlib.Path(args.page).resolve().as_uri()

    checks = [
        ("focus", lambda driver: check_focus(page_url, args.reference, driver)),
        ("failure at the start", lambda driver: check_failure_at_start(page_url, args.reference, driver)),
        ("selecting and copying", lambda driver: check_selecting_and_copying(page_url, args.reference, driver)),
        ("phone", lambda driver: check_phone(page_url, args.reference, driver)),
        ("screen reader", lambda driver: check_screen_reader(page_url, args.reference, driver)),
        ("keys", lambda driver: check_keys(page_url, args.reference, driver)),
        ("text is text", lambda driver: check_text_is_text(page_url, args.reference, driver)),
    ]
    driver = start_browser(900, 1000)
    try:
        failures = run_checks(driver, checks)
    finally:
        driver.quit()
    try:
        failures += check_narrow_and_large(page_url, args.reference, args.work_dir)
    except (WebDriverException, AssertionError) as error:
        print("FAIL at 320 px: %s" % first_line(error))
        failures += 1
    print("%d failed" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
