#!/usr/bin/python3
"""The page tradecalc.html against WCAG 2.2 (levels A and AA), and what a
person meets that WCAG leaves out, in headless Chromium opened from disk,
through keys, pointer, screenshots and the DevTools protocol's emulation
where a script cannot act as a person.

- The map (wcag_map.py): every A and AA criterion of WCAG 2.2 once, each
  held by checks that exist and that their file's main runs, or with a
  reason; the axe-core rules it names really run on the page (they pass or
  fail there, not only find nothing to test).                   check_map
- Forced colours (Windows high contrast): the focus ring on the line and on
  each button, the caret, the console's edge and the line's underline all
  show, measured on screenshots; the edge and the underline at 3:1 in the
  light and dark colour schemes too.                 check_forced_colours
- Motion: nothing animates for long or without end; with reduced motion
  nothing animates at all and the page scrolls to its place at once.
                                                              check_motion
- A long session at 360 × 640: after every answer of 200 passes, the answer
  and the line both in view, nothing over them; then early lines scrolled
  back to with the wheel, selected by a drag and copied.  check_long_session
- The keyboard alone, at 360 × 640: Tab and Shift-Tab go round every
  control in reading order and back, each in view and uncovered when it
  has the focus, changing nothing on the way; at the start, with the screen
  full, after the end of input and after start again. check_keyboard_alone
- Typing ahead by keys: two dozen lines typed with Enter without waiting,
  at full speed, with the CPU slowed six times and with the runs held back
  until the last Enter (Chromium under WebDriver keeps up with keys even
  slowed, so only holding them back makes the runs fall behind), show as
  the native program's screen.                           check_typing_ahead
- Start again leaves nothing of the last dialogue: no text, status, busy
  mark, selection or text on the line.                     check_start_again
- Text spacing (WCAG's own figures) at 360 px: nothing cut off or lost.
                                                        check_text_spacing
- A press on a button, on the switch or on a market that slides off it
  before release does nothing.                    check_pointer_cancellation
- Targets of 24 × 24 px: each button, and the line or the console that
  takes a tap for it.                                      check_target_size
- Each control's name, as a screen reader has it, holds its visible text:
  the switch's links, the console's, the form's.
                                               check_names_hold_visible_text
The form view (tradecalc.html#form), with form_test.py's own checks named
in the map where they hold a criterion (its grammar, its promises, axe):
- In the light and dark schemes and with forced colours: each field's edge
  at 3:1, the focus ring on each link, market choice and field, the chosen
  market's mark and a refused field's message, on screenshots.
                                                   check_form_forced_colours
- Typing, a field refused, the views switched and back: nothing animates
  for long; with reduced motion, nothing at all.          check_form_motion
- The keyboard alone at 360 × 640, from the console into the form and back
  twice: Tab and Shift-Tab round each view in reading order (a radio group
  one stop), the market by arrow keys, the switch by Enter and the same in
  both views, what was typed in each kept.    check_keyboard_across_views
- WCAG's text spacing at 360 px; 320 px with text as set and at 200 %:
  nothing cut off or past the edge.     check_form_text_spacing_and_reflow
- Targets of 24 × 24 px, pressed anywhere in them: a market's label taking
  a tap at its far corner.                              check_form_target_size
- Each kind of refused text: its message drawn beside the field, saying
  the fix; gone when the field is right.                  check_form_errors
- Each state of the form (a refused field, the answers and the break-even
  price, "none up to the bound", "cannot run") in the light and dark
  schemes, as set and with forced colours: axe-core with every rule, and
  each text it shows drawn at 4.5:1.              check_form_states_audited
- A phone held sideways, 740 × 360, text as set and at 200 %: in both views
  every control reached by Tab, in view with the focus; the console's
  answer and line, the form's answers and break-even price in view after
  a key.                                            check_short_wide_screen

Runs with Debian's /usr/bin/python3 (python3-selenium), chromium and
chromium-driver, and axe-core from npm (`npm ci` in this folder).

    wcag_test.py --page tradecalc.html --reference NATIVE_PROGRAM --axe node_modules/axe-core/axe.min.js
"""

import argparse
import ast
import collections
import contextlib
import os
import pathlib
import re
import sys
import time

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from browser_test import (CTRL_D, WAIT_SECONDS, Page, console_screen, report, run_checks,  # noqa: E402
                          start_browser, viewport)
from page_audit_test import HOLD_RUNS, RUN_AXE, AccessibilityTree, read_axe  # noqa: E402
from promises_test import (OFF_SCREEN, click_at, fail_next_run,  # noqa: E402
                           first_prompt, focus_ring, status_text, tap_at, text_box)
from screen_pixels import contrast, shot  # noqa: E402
from form_test import ANSWERS_IN_VIEW, EXAMPLE as FORM_EXAMPLE, FIELDS, VISIBLE, Form, Native  # noqa: E402
import wcag_map  # noqa: E402

WORKED_EXAMPLE = ["1", "7.04,7.25,1000"]

# The success criteria at levels A and AA of the W3C Recommendation "Web
# Content Accessibility Guidelines (WCAG) 2.2" (5 October 2023), by number:
# 31 at level A (4.1.1 Parsing removed as obsolete) and 24 at level AA.
WCAG22_A = ("1.1.1 1.2.1 1.2.2 1.2.3 1.3.1 1.3.2 1.3.3 1.4.1 1.4.2 2.1.1 2.1.2 2.1.4 2.2.1 2.2.2 2.3.1 "
            "2.4.1 2.4.2 2.4.3 2.4.4 2.5.1 2.5.2 2.5.3 2.5.4 3.1.1 3.2.1 3.2.2 3.2.6 3.3.1 3.3.2 3.3.7 "
            "4.1.2").split()
WCAG22_AA = ("1.2.4 1.2.5 1.3.4 1.3.5 1.4.3 1.4.4 1.4.5 1.4.10 1.4.11 1.4.12 1.4.13 2.4.5 2.4.6 2.4.7 "
             "2.4.11 2.5.7 2.5.8 3.1.2 3.2.3 3.2.4 3.3.3 3.3.4 3.3.8 4.1.3").split()


def open_console(driver, page_url):
    """The page in its console view, the worked example answered."""
    page = Page(driver, page_url)
    for line in WORKED_EXAMPLE:
        page.keys(line + Keys.ENTER)
    return page


def open_form(driver, page_url):
    """The page switched to its form view by a click on the switch, the
    worked example typed into it and answered."""
    Page(driver, page_url)
    form = Form.__new__(Form)
    form.driver, form.phone = driver, False
    form.press("show-form")
    WebDriverWait(driver, WAIT_SECONDS).until(
        lambda d: d.execute_script("return !document.getElementById('form-view').hidden"))
    form.type_trade(*FORM_EXAMPLE)
    return form


# How to bring each view of the page on screen, with something in it, for
# axe-core to look at.
VIEW_OPENERS = {"console": open_console, "form": open_form}


def send_line(driver, text):
    """`text` typed as a keyboard's input method commits it, then Enter as
    the system delivers the key: no waiting for the answer."""
    if text:
        driver.execute_cdp_cmd("Input.insertText", {"text": text})
    for kind in ("rawKeyDown", "keyUp"):
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": kind, "key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13,
            "nativeVirtualKeyCode": 13})


# ---- The map ------------------------------------------------------------------------

def called_from_main(path):
    """The names of the module-level functions of the Python file `path`
    that its main() reaches, by name, through the functions it names; and a
    function marked by a decorator that registers it (appends it to a list of
    the module's) once a function reached names that list."""
    tree = ast.parse(pathlib.Path(path).read_text(encoding="utf-8"))
    functions = {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}

    def names_in(node):
        return {name.id for name in ast.walk(node) if isinstance(name, ast.Name)}

    # Each registering decorator's lists, and the functions it marks.
    marked_by = {}
    for node in functions.values():
        for decorator in node.decorator_list:
            if isinstance(decorator, ast.Name) and decorator.id in functions:
                marked_by.setdefault(decorator.id, []).append(node.name)
    registries = {name: names_in(functions[name]) - set(functions) for name in marked_by}
    reached, to_visit = set(), ["main"]
    while to_visit:
        name = to_visit.pop()
        if name in reached or name not in functions:
            continue
        reached.add(name)
        named = names_in(functions[name])
        to_visit += named
        for decorator, lists in registries.items():
            if named & lists:
                to_visit += marked_by[decorator]
    return reached


def map_problems():
    """How the map fails to cover WCAG 2.2's A and AA criteria once each, for
    every view, with checks that run or a reason; and the axe rules it names,
    by view."""
    problems = []
    numbers = [row[0] for row in wcag_map.CRITERIA]
    expected = {number: "A" for number in WCAG22_A} | {number: "AA" for number in WCAG22_AA}
    for number in sorted(set(numbers) | set(expected)):
        count = numbers.count(number)
        if number not in expected:
            problems.append("%s is in the map but not an A or AA criterion of WCAG 2.2" % number)
        elif count != 1:
            problems.append("%s is in the map %d times" % (number, count))
    for number in wcag_map.REMOVED:
        if number in expected:
            problems.append("%s is both removed and a criterion" % number)
    reached = {}
    axe_rules = {view: set() for view in wcag_map.VIEWS}
    for number, name, level, views in wcag_map.CRITERIA:
        if expected.get(number, level) != level:
            problems.append("%s %s is level %s, the map says %s" % (number, name, expected[number], level))
        unknown = set(views) - set(wcag_map.VIEWS) - {"*"}
        if unknown:
            problems.append("%s names views the page has not: %s" % (number, ", ".join(sorted(unknown))))
        for view in wcag_map.VIEWS:
            entries = [views[key] for key in (view, "*") if key in views]
            if len(entries) != 1:
                problems.append("%s %s: %d entries for the %s view, one needed" % (number, name, len(entries), view))
                continue
            entry = entries[0]
            if "reason" in entry:
                if not entry["reason"].strip():
                    problems.append("%s %s: no reason given" % (number, name))
                continue
            if not entry["checks"] and not entry["axe"]:
                problems.append("%s %s: neither a check nor a reason" % (number, name))
            for check in entry["checks"]:
                file_name, _, function = check.partition(":")
                path = os.path.join(here, file_name)
                if not os.path.isfile(path):
                    problems.append("%s: no test file %s" % (number, file_name))
                    continue
                if path not in reached:
                    reached[path] = called_from_main(path)
                if function not in reached[path]:
                    problems.append("%s: %s has no function %s that its main runs" % (number, file_name, function))
            axe_rules[view] |= set(entry["axe"])
    return problems, axe_rules


RUN_RULES = """
    const [rules, done] = arguments;
    const known = new Set(axe.getRules().map((rule) => rule.ruleId));
    axe.run(document, {runOnly: {type: 'rule', values: rules.filter((rule) => known.has(rule))}}).then(
      (results) => {
        const ids = (list) => list.map((result) => result.id);
        done({known: [...known], passes: ids(results.passes), violations: ids(results.violations),
              incomplete: ids(results.incomplete)});
      }, (error) => done({error: String(error)}));
"""


def check_map(page_url, driver, axe_source):
    """The map against WCAG 2.2's list; then, in each view, axe-core's rules
    that the map names, each of which must pass there."""
    problems, axe_rules = map_problems()
    for view, rules in axe_rules.items():
        if not rules:
            continue
        VIEW_OPENERS[view](driver, page_url)
        # Through the DevTools protocol: the page's policy lets no script of
        # its own load one.
        driver.execute_cdp_cmd("Runtime.evaluate", {"expression": axe_source})
        results = driver.execute_async_script(RUN_RULES, sorted(rules))
        if "error" in results:
            problems.append("axe-core in the %s view: %s" % (view, results["error"]))
            continue
        for rule in sorted(rules):
            if rule not in results["known"]:
                problems.append("axe-core has no rule %s" % rule)
            elif rule in results["violations"]:
                problems.append("in the %s view axe-core's %s finds a violation" % (view, rule))
            elif rule not in results["passes"]:
                problems.append("in the %s view axe-core's %s found nothing to test: it holds nothing"
                                % (view, rule))
    return report("the map: WCAG 2.2's %d A and AA criteria once each, in every view, by checks main runs "
                  "or a reason; its axe-core rules run on the page" % (len(WCAG22_A) + len(WCAG22_AA)), problems)


# ---- Forced colours -------------------------------------------------------------------

@contextlib.contextmanager
def emulated_media(driver, **features):
    """The page seen with the media features given (forced_colors="active",
    prefers_reduced_motion="reduce", prefers_color_scheme="dark"), taken off
    after."""
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
        "features": [{"name": name.replace("_", "-"), "value": value} for name, value in features.items()]})
    try:
        yield
    finally:
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


BOX = """
    const box = document.getElementById(arguments[0]).getBoundingClientRect();
    return {x: box.x, y: box.y, width: box.width, height: box.height};
"""


def edge_contrasts(driver, element_id, sides):
    """For each side of `sides` ("top", "bottom", "left", "right") of the
    element: the least, over the side's length, of the strongest contrast
    between a pixel within 3 CSS px of the edge and the background 6 px
    inside it. What draws the edge is left to the page (a border, an
    outline, a shadow): only what shows counts."""
    box = driver.execute_script(BOX, element_id)
    margin = 3
    rows, scale = shot(driver, box, margin)
    height, width = len(rows), len(rows[0])
    band, inside = round(2 * margin * scale), round((2 * margin + 3) * scale)

    def least(lines, inner):
        """The least over `lines` (each a run of pixels from outside in) of
        the strongest contrast in its band against its pixel `inner`."""
        return min(max(contrast(pixel, line[inner]) for pixel in line[:band]) for line in lines)

    found = {}
    columns = range(round(width * 0.2), round(width * 0.8))
    lines_of_rows = range(round(height * 0.2), round(height * 0.8))
    for side in sides:
        if side == "top":
            found[side] = least([[rows[y][x] for y in range(height)] for x in columns], inside)
        elif side == "bottom":
            found[side] = least([[rows[y][x] for y in reversed(range(height))] for x in columns], inside)
        elif side == "left":
            found[side] = least([rows[y] for y in lines_of_rows], inside)
        else:
            found[side] = least([list(reversed(rows[y])) for y in lines_of_rows], inside)
    return found


def boundary_problems(driver, when):
    """The console's edge and the line's underline (with the focus elsewhere)
    at 3:1 against what is inside them, as WCAG asks of the parts of a
    control that identify it."""
    problems = []
    driver.execute_script("document.activeElement.blur()")
    for element, sides in (("screen", ("top", "bottom", "left", "right")), ("line", ("bottom",))):
        for side, ratio in edge_contrasts(driver, element, sides).items():
            if ratio < 3:
                problems.append("%s: the %s's %s edge shows at %.2f:1 at its faintest, 3:1 needed"
                                % (when, "console" if element == "screen" else "line", side, ratio))
    driver.execute_script("document.getElementById('line').focus()")
    return problems


def caret_problems(driver, when):
    """How the empty line, focused, fails to show a caret: pixels of the
    line's box that differ by 3:1 or more from the line without the focus,
    standing in a column half the text's height at least, seen in one of
    a few looks over a second (it blinks). Forced colours force the caret's
    colour, so only taking the focus away hides it."""
    box, font_size = driver.execute_script("""
        const line = document.getElementById('line');
        line.blur();
        const box = line.getBoundingClientRect();
        return [{x: box.x, y: box.y, width: box.width, height: box.height},
                parseFloat(getComputedStyle(line).fontSize)];""")
    without, scale = shot(driver, box, 0)
    driver.execute_script("document.getElementById('line').focus()")
    tallest = 0
    for _ in range(8):
        with_caret, _ = shot(driver, box, 0)
        columns = {}
        for row_now, row_before in zip(with_caret, without):
            for x, (pixel, before) in enumerate(zip(row_now, row_before)):
                if contrast(pixel, before) >= 3:
                    columns[x] = columns.get(x, 0) + 1
        tallest = max([tallest] + list(columns.values()))
        if tallest >= font_size * scale / 2:
            return []
        time.sleep(0.15)
    return ["%s: no caret in the focused line: at most %d px of it in a column, %.0f needed"
            % (when, tallest, font_size * scale / 2)]


def check_forced_colours(page_url, reference, driver):
    """With forced colours: the focus ring on the line and on each button,
    the caret, the console's edge and the line's underline. The edge and the
    underline in the light and dark schemes too."""
    failures = 0
    for scheme in ("light", "dark"):
        with emulated_media(driver, prefers_color_scheme=scheme):
            Page(driver, page_url)
            failures += report("the console's edge and the line's underline at 3:1, %s scheme" % scheme,
                               boundary_problems(driver, scheme + " scheme"))
    for scheme in ("light", "dark"):
        with emulated_media(driver, forced_colors="active", prefers_color_scheme=scheme):
            page = Page(driver, page_url)
            problems = boundary_problems(driver, "forced colours")
            problems += caret_problems(driver, "forced colours")

            def ring(target):
                focused, area, needed, ratio = focus_ring(driver)
                if focused != target:
                    problems.append("forced colours: the focus is on %s, not on %s" % (focused, target))
                elif area < needed:
                    problems.append("forced colours: the focus ring of %s: %.0f px² changed by 3:1 or more, "
                                    "%.0f needed (its contrast %.2f:1)" % (target, area, needed, ratio))

            ring("line")
            driver.execute_script("document.getElementById('end').focus()")
            ring("end")
            driver.execute_script("document.getElementById('line').focus()")
            page.keys(CTRL_D)
            ring("restart")
            failures += report("forced colours (%s scheme): the focus ring on the line and each button, the caret, "
                               "the console's edge and the line's underline show" % scheme, problems)
    return failures


# ---- Motion -----------------------------------------------------------------------

# Kept on the page from now on: every animation or transition seen running in
# any frame, and the longest a run of any went on for.
WATCH_ANIMATIONS = """
    window.animationsSeen = [];
    const watch = () => {
      for (const animation of document.getAnimations()) {
        const timing = animation.effect ? animation.effect.getComputedTiming() : {};
        const target = animation.effect && animation.effect.target;
        window.animationsSeen.push({
          what: (animation.animationName || animation.transitionProperty || animation.constructor.name)
                + ' on ' + (target ? target.id || target.className || target.tagName : '?'),
          lasts: timing.endTime === Infinity ? 'for ever' : 'for ' + Math.round(timing.endTime) + ' ms',
          endless: timing.endTime === Infinity, duration: timing.endTime});
      }
      requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
"""

# The elements whose style would move something under reduced motion: a
# transition or an animation set, or smooth scrolling.
MOVING_STYLES = """
    const moving = [];
    for (const element of document.querySelectorAll('*')) {
      const style = getComputedStyle(element);
      const name = element.id || element.className || element.tagName;
      if (style.transitionDuration.split(',').some((time) => parseFloat(time) > 0))
        moving.push(name + ' has a transition of ' + style.transitionDuration);
      if (style.animationName !== 'none') moving.push(name + ' has the animation ' + style.animationName);
      if (style.scrollBehavior === 'smooth') moving.push(name + ' scrolls smoothly');
    }
    return [...new Set(moving)];
"""

# Enter's answer: where the page stands when it has shown it (the page's
# scroll and whether the line is in view), and 400 ms later, when any smooth
# scroll would have gone on.
SCROLL_AT_ANSWER = """
    const done = arguments[0];
    const transcript = document.getElementById('transcript');
    const line = document.getElementById('line');
    const where = () => {
      const box = line.getBoundingClientRect();
      return {y: scrollY, inView: box.top >= 0 && box.bottom <= innerHeight};
    };
    new MutationObserver((changes, observer) => {
      if (transcript.getAttribute('aria-busy') !== 'false') return;
      observer.disconnect();
      const now = where();
      setTimeout(() => done([now, where()]), 400);
    }).observe(transcript, {attributes: true, attributeFilter: ['aria-busy']});
    setTimeout(() => line.dispatchEvent(
      new KeyboardEvent('keydown', {key: 'Enter', code: 'Enter', keyCode: 13, bubbles: true})));
"""


def scroll_problems(driver):
    """Enter sent on a screen full of dialogue: the line must be in view when
    the answer shows, and the page must not scroll after."""
    driver.execute_script("window.scrollTo(0, 0)")
    driver.execute_script("document.getElementById('line').focus({preventScroll: true})")
    driver.execute_cdp_cmd("Input.insertText", {"text": "1"})
    # Enter comes once the watch for its answer is set.
    at_answer, later = driver.execute_async_script(SCROLL_AT_ANSWER)
    problems = []
    if not at_answer["inView"]:
        problems.append("when the answer shows the line is not in view yet (the page at %.0f px)" % at_answer["y"])
    if abs(later["y"] - at_answer["y"]) > 1:
        problems.append("the page goes on scrolling after the answer: from %.0f px to %.0f px in 400 ms"
                        % (at_answer["y"], later["y"]))
    return problems


def check_motion(page_url, reference, driver):
    """Through typing, answers, focus moving and the end of input: nothing
    animates for more than 5 s or without end (nothing to pause, nothing to
    flash); with reduced motion, nothing animates at all, no style sets a
    transition, an animation or smooth scrolling, and Enter's answer is
    scrolled to at once on a phone full of dialogue."""
    failures = 0
    for reduced in (False, True):
        with viewport(driver, 360, 640, True), emulated_media(
                driver, **({"prefers_reduced_motion": "reduce"} if reduced else {})):
            page = Page(driver, page_url)
            driver.execute_script(WATCH_ANIMATIONS)
            page.paste("1\n7.04,7.25,1000\n" * 6)
            for line in WORKED_EXAMPLE:
                page.keys(line + Keys.ENTER)
            ActionChains(driver).send_keys(Keys.TAB).perform()
            time.sleep(0.3)
            page.keys(Keys.SHIFT + Keys.TAB + Keys.SHIFT)
            problems = scroll_problems(driver) if reduced else []
            page.settle()
            page.keys(CTRL_D)
            time.sleep(0.3)
            seen = driver.execute_script("return window.animationsSeen")
            if reduced:
                problems += ["with reduced motion: " + moving for moving in driver.execute_script(MOVING_STYLES)]
                problems += ["with reduced motion %s animates %s" % (seen[0]["what"], seen[0]["lasts"])] \
                    if seen else []
            else:
                long = [animation for animation in seen if animation["endless"] or animation["duration"] > 5000]
                problems += ["%s animates %s: nothing to pause or stop it" % (long[0]["what"], long[0]["lasts"])] \
                    if long else []
        failures += report("%s: %s" % (
            "reduced motion" if reduced else "motion as set",
            "nothing animates, the answer scrolled to at once" if reduced else "nothing animates for long"),
            problems)
    return failures


# ---- A long session -----------------------------------------------------------------

# After Enter: waits for the answer, then says how the answer (everything
# after the latest echo) and the line fail to be in view, uncovered.
ANSWER_IN_VIEW = VISIBLE + """
    const done = arguments[0];
    const transcript = document.getElementById('transcript');
    const line = document.getElementById('line');
    const screen = document.getElementById('screen');
    const look = () => {
      const problems = [];
      const echoes = transcript.querySelectorAll('.echo');
      const range = document.createRange();
      if (echoes.length > 0) range.setStartAfter(echoes[echoes.length - 1]);
      else range.setStart(transcript, 0);
      range.setEnd(transcript, transcript.childNodes.length);
      const boxes = [...range.getClientRects()].filter((box) => box.width > 0);
      if (boxes.length === 0) problems.push('no answer on screen');
      else if (!boxes.every((box) => visible(box, screen)))
        problems.push('the answer ' + JSON.stringify(range.toString().slice(0, 40)) + ' is not all in view');
      if (!visible(line.getBoundingClientRect(), line)) problems.push('the line is not in view');
      if (document.activeElement !== line) problems.push('the focus is not on the line');
      return problems;
    };
    if (transcript.getAttribute('aria-busy') === 'false') { done(look()); return; }
    new MutationObserver((changes, observer) => {
      if (transcript.getAttribute('aria-busy') !== 'false') return;
      observer.disconnect();
      done(look());
    }).observe(transcript, {attributes: true, attributeFilter: ['aria-busy']});
"""

LONG_PASSES = 200


def long_session_lines():
    """200 passes, each trade's share count its own, so that each line can
    be found."""
    lines = []
    for number in range(LONG_PASSES):
        lines += [str(1 + number % 2), "7.04,7.25,%d" % (1000 + number)]
    return lines


# The box of the echoed line `text` (its characters, not its line end).
ECHO_BOX = """
    const [text] = arguments;
    const echo = [...document.querySelectorAll('#transcript .echo')].find((span) => span.textContent === text + '\\n');
    if (echo === undefined) return null;
    const range = document.createRange();
    range.setStart(echo.firstChild, 0);
    range.setEnd(echo.firstChild, text.length);
    const box = range.getBoundingClientRect();
    return {left: box.left, top: box.top, right: box.right, bottom: box.bottom, middle: (box.top + box.bottom) / 2};
"""


def scroll_to_echo(driver, text):
    """The mouse wheel turned until the echoed line `text` stands in the
    middle third of the view (at most 40 turns); its box, or None when the
    line is gone."""
    for _ in range(40):
        box = driver.execute_script(ECHO_BOX, text)
        height = driver.execute_script("return innerHeight")
        if box is None or height / 3 <= box["middle"] <= 2 * height / 3:
            return box
        ActionChains(driver).scroll_by_amount(0, round(box["middle"] - height / 2)).perform()
        time.sleep(0.05)
    return driver.execute_script(ECHO_BOX, text)


def copied_by_ctrl_c(driver):
    """The system clipboard emptied (and done with), Ctrl-C pressed where the
    focus is, then the clipboard's text."""
    driver.execute_async_script("navigator.clipboard.writeText('').then(arguments[0], arguments[0])")
    ActionChains(driver).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()
    return driver.execute_async_script("""
        const done = arguments[0];
        navigator.clipboard.readText().then(done, (error) => done('the clipboard: ' + error));""")


def drag_select(driver, box):
    actions = ActionBuilder(driver)
    actions.pointer_action.move_to_location(round(box["left"] + 1), round(box["middle"])).pointer_down()
    actions.pointer_action.move_to_location(round(box["right"] - 1), round(box["middle"])).pointer_up()
    actions.perform()


def check_long_session(page_url, reference, driver):
    """200 passes typed at 360 × 640, each line sent by Enter once the last
    answer is in: after every answer, the answer and the line in view, not
    covered; the whole screen the native program's; then the first trade
    and one from the middle scrolled back to with the wheel, selected by a
    drag and copied."""
    driver.execute_cdp_cmd("Browser.grantPermissions", {
        "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    lines = long_session_lines()
    problems = []
    with viewport(driver, 360, 640, False):
        page = Page(driver, page_url)
        missed = []
        for number, text in enumerate(lines):
            send_line(driver, text)
            missed += ["after line %d (%r): %s" % (number + 1, text, problem)
                       for problem in driver.execute_async_script(ANSWER_IN_VIEW)]
        if missed:
            problems += missed[:4] + ["(%d such in all)" % len(missed)]
        expected, _ = console_screen(reference, lines)
        problems += page.screen_problems(expected)
        for text in ("7.04,7.25,1000", "7.04,7.25,%d" % (1000 + LONG_PASSES // 2)):
            box = scroll_to_echo(driver, text)
            if box is None:
                problems.append("the earlier line %s is no longer on the screen" % text)
                continue
            if box["top"] < 0 or box["bottom"] > driver.execute_script("return innerHeight"):
                problems.append("the wheel does not bring %s back into view" % text)
                continue
            drag_select(driver, box)
            selected = driver.execute_script("return String(getSelection())")
            copied = copied_by_ctrl_c(driver)
            if selected != text or copied != text:
                problems.append("a drag over the earlier line %s selects %r and copies %r" % (text, selected, copied))
    return report("a long session at 360 × 640: %d passes, the answer and the line in view after each; "
                  "earlier lines scrolled back to, selected and copied" % LONG_PASSES, problems)


# ---- The keyboard alone ---------------------------------------------------------------

# The controls a person can use, in the page's order, with where they stand:
# the visible, enabled fields and buttons (whatever their tabindex says,
# since a field out of the tab order is the fault to find) and anything
# else put in the tab order.
CONTROLS = """
    const controls = [];
    for (const element of document.querySelectorAll('input, button, select, textarea, a[href], [tabindex]')) {
      const native = element.matches('input, button, select, textarea, a[href]');
      const box = element.getBoundingClientRect();
      if (element.disabled || box.width === 0 || box.height === 0 || getComputedStyle(element).visibility !== 'visible'
          || (!native && element.tabIndex < 0) || element.type === 'hidden')
        continue;
      // A group of radio choices is one stop, at the choice made.
      if (element.type === 'radio' && !element.checked
          && document.querySelector('input[type=radio][name="' + element.name + '"]:checked'))
        continue;
      controls.push({id: element.id || element.tagName, top: box.top, left: box.left, bottom: box.bottom});
    }
    return controls;
"""

# What focus moving must not change: the page's address, text and status,
# the view shown, the form's fields and answers.
PAGE_STATE = """
    const text = (id) => document.getElementById(id).textContent;
    // The form's answers only where it shows: hidden, it may still be
    // answering the example it opens with.
    const formHidden = document.getElementById('form-view').hidden;
    return [location.href, text('transcript'), text('status'), document.getElementById('line').value,
            formHidden, formHidden || text('result'), formHidden || text('break-even'),
            ...[...document.querySelectorAll('#form-view input')].map((input) => input.value + input.checked)];
"""


# The focused control, and whether it is hidden: out of view (after the
# browser's own scrolling to it) or under something else.
FOCUSED_CONTROL = """
    const element = document.activeElement;
    if (element === null || element === document.body) return [null, false];
    const box = element.getBoundingClientRect();
    const hit = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    return [element.id || element.tagName, hit === null || !(hit === element || element.contains(hit))];
"""


def tab_round(driver, key, start, controls, hidden):
    """The controls `key` (Tab, or Tab with Shift) puts the focus on, from
    `start`, until it comes back to `start` or has gone round twice over;
    those among them hidden when they have the focus are added to `hidden`."""
    visited = []
    for _ in range(2 * len(controls) + 3):
        chain = ActionChains(driver)
        if key == "shift-tab":
            chain.key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT)
        else:
            chain.send_keys(Keys.TAB)
        chain.perform()
        focused, covered = driver.execute_script(FOCUSED_CONTROL)
        if focused is not None:
            visited.append(focused)
        if covered:
            hidden.add(focused)
        if focused == start:
            break
    return visited


def keyboard_problems(driver, when):
    controls = driver.execute_script(CONTROLS)
    start = driver.execute_script("return document.activeElement.id")
    ids = [control["id"] for control in controls]
    problems = []
    # Reading order: each control below the one before it, or beside it to
    # its right on the same line.
    for before, after in zip(controls, controls[1:]):
        if not (after["top"] >= before["bottom"] - 1 or
                (abs(after["top"] - before["top"]) < 4 and after["left"] > before["left"])):
            problems.append("%s: %s comes before %s in the page but not in reading order"
                            % (when, before["id"], after["id"]))
    if start not in ids:
        return problems + ["%s: the focus is on %r, not on a control among %s" % (when, start, ids)]
    state = driver.execute_script(PAGE_STATE)
    at = ids.index(start)
    forward = ids[at + 1:] + ids[:at + 1]
    hidden = set()
    for key, expected in (("tab", forward), ("shift-tab", list(reversed(ids[:at])) + list(reversed(ids[at:])))):
        visited = tab_round(driver, key, start, controls, hidden)
        if visited != expected:
            problems.append("%s: %s from %s goes to %s; expected %s, back to %s"
                            % (when, key, start, visited, expected, start))
    if hidden:
        problems.append("%s: with the focus, %s out of view or covered" % (when, ", ".join(sorted(hidden))))
    if driver.execute_script(PAGE_STATE) != state:
        problems.append("%s: moving the focus changed the page" % when)
    return problems


def check_keyboard_alone(page_url, reference, driver):
    """At 360 × 640, Tab and Shift-Tab round every control at the start,
    with the screen full of dialogue, after the end of input and after start
    again (each reached by keys only): in reading order, back where they
    began, each control in view and uncovered when it has the focus, the
    page unchanged by the focus moving."""
    with viewport(driver, 360, 640, False):
        page = Page(driver, page_url)
        problems = keyboard_problems(driver, "at the start")
        # A screen full of dialogue: the controls below the view's edge.
        page.paste("1\n7.04,7.25,1000\n" * 4)
        problems += keyboard_problems(driver, "with the screen full")
        page.keys("1" + Keys.ENTER + "7.04" + CTRL_D)
        problems += keyboard_problems(driver, "after the end of input")
        page.keys(Keys.ENTER)
        problems += keyboard_problems(driver, "after start again")
        page.keys("1" + Keys.ENTER + "7.04,7.25,1000" + Keys.ENTER)
        expected, _ = console_screen(reference, WORKED_EXAMPLE)
        problems += ["after start again, then keys: " + problem for problem in page.screen_problems(expected)]
    return report("the keyboard alone: Tab and Shift-Tab go round every control in reading order and back, "
                  "at the start, after the end of input and after start again", problems)


# ---- Typing ahead by keys -------------------------------------------------------------

TYPED_AHEAD = ["1", "7.04,7.25,1000", "2", "7.04, 7.25, 2000", "abc", "1", "x,y,z", "7.04,7.25,3000",
               "3", "2", "7.04,", "", "7.25,1000", "1", "10,20,100", "2", "9.99,8.88,500", "中文", "1",
               "7.04,7.25,100", "2", "0.01,0.02,1", "1", "7.04,7.25,1000 2"]


def check_typing_ahead(page_url, reference, driver):
    """Two dozen lines typed with real keys, each with Enter, none waiting
    for its answer: the native screen, each answer after its own line. At
    full speed, with the CPU slowed six times, and with the runs held back
    until the last Enter, as on a phone too slow to keep up."""
    failures = 0
    expected, _ = console_screen(reference, TYPED_AHEAD)
    for rate, held_back in ((1, False), (6, False), (1, True)):
        page = Page(driver, page_url)
        if held_back:
            driver.execute_script(HOLD_RUNS)
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": rate})
        try:
            ActionChains(driver).send_keys("".join(line + Keys.ENTER for line in TYPED_AHEAD)).perform()
            if held_back:
                driver.execute_script("window.releaseRuns()")
            page.settle()
        finally:
            driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
        problems = page.screen_problems(expected)
        if page.line.get_attribute("value"):
            problems.append("left on the line: %r" % page.line.get_attribute("value"))
        how = "the runs held back until the last Enter" if held_back else \
            "CPU at full speed" if rate == 1 else "CPU slowed %d times" % rate
        failures += report("%d lines typed ahead by keys, %s: in order, as the native screen"
                           % (len(TYPED_AHEAD), how), problems)
    return failures


# ---- Start again ------------------------------------------------------------------------

# Everything of a dialogue a person could meet after starting again.
LEFTOVERS = """
    const transcript = document.getElementById('transcript');
    const status = document.getElementById('status');
    const line = document.getElementById('line');
    return {text: transcript.textContent, status: status.textContent, busy: transcript.getAttribute('aria-busy'),
            selected: String(getSelection()), line: line.value, disabled: line.disabled,
            focus: document.activeElement.id,
            end: !document.getElementById('end').hidden, restart: !document.getElementById('restart').hidden};
"""


def leftover_problems(driver, reference, when):
    found = driver.execute_script(LEFTOVERS)
    expected = {"text": first_prompt(reference), "status": "", "busy": "false", "selected": "", "line": "",
                "disabled": False, "focus": "line", "end": True, "restart": False}
    what = {"text": "the screen", "status": "the status", "busy": "the transcript's busy mark",
            "selected": "the selection", "line": "the line holds", "disabled": "the line shut",
            "focus": "the focus on", "end": "the button 结束输入 shown", "restart": "the button 重新开始 shown"}
    problems = ["after %s, %s: %r, expected %r" % (when, what[key], found[key], expected[key])
                for key in expected if found[key] != expected[key]]
    tree = AccessibilityTree(driver)
    status = tree.of_element("status")
    heard = tree.text_under(status) if status else ""
    if heard:
        problems.append("after %s a screen reader hears the status %r" % (when, heard))
    return problems


def wait_for_line(driver):
    """Until the line opens again after start again (the busy mark is not
    waited for: it is among what is checked)."""
    WebDriverWait(driver, WAIT_SECONDS).until(
        lambda d: d.execute_script("return !document.getElementById('line').disabled"))


def check_start_again(page_url, reference, driver):
    """Start again after the end of input, with part of the dialogue
    selected, by a click; and after a failure to run that left typed text
    on the shut line, by Enter: the first prompt and nothing else."""
    page = Page(driver, page_url)
    page.keys("1" + Keys.ENTER + "7.04,7.25,1000" + Keys.ENTER + "2" + CTRL_D)
    box = text_box(driver, "7216.375000")
    drag_select(driver, box)
    if not driver.execute_script("return String(getSelection())"):
        return report("start again leaves nothing", ["no text could be selected before starting again"])
    driver.find_element(By.ID, "restart").click()
    wait_for_line(driver)
    problems = leftover_problems(driver, reference, "the end of input and start again by a click")

    # The next run fails, held back until keys are typed after its line.
    fail_next_run(driver)
    driver.execute_script(HOLD_RUNS)
    ActionChains(driver).send_keys("1" + Keys.ENTER + "7.04").perform()
    driver.execute_script("window.releaseRuns()")
    WebDriverWait(driver, WAIT_SECONDS).until(lambda d: "无法运行" in status_text(d))
    ActionChains(driver).send_keys(Keys.ENTER).perform()
    wait_for_line(driver)
    problems += leftover_problems(driver, reference, "a failure to run and start again by Enter")
    return report("start again leaves nothing of the last dialogue: no text, status, busy mark, selection "
                  "or typed text", problems)


# ---- Text spacing, pointer cancellation, names ----------------------------------------

# WCAG's text spacing: line height 1.5 times the font size, paragraphs 2
# times apart, letters 0.12 and words 0.16 times; set on every element, as a
# person's style sheet or bookmarklet does (through the style object: the
# page's policy lets no style sheet in).
TEXT_SPACING = """
    for (const element of document.querySelectorAll('body, body *')) {
      element.style.setProperty('line-height', '1.5', 'important');
      element.style.setProperty('letter-spacing', '0.12em', 'important');
      element.style.setProperty('word-spacing', '0.16em', 'important');
      if (element.tagName === 'P') element.style.setProperty('margin-bottom', '2em', 'important');
    }
"""


def check_text_spacing(page_url, reference, driver):
    """The worked example at 360 px with WCAG's text spacing: the screen as
    the native program's, nothing cut off or past the screen's edge."""
    with viewport(driver, 360, 740, True):
        page = Page(driver, page_url)
        driver.execute_script(TEXT_SPACING)
        for line in WORKED_EXAMPLE:
            page.keys(line + Keys.ENTER)
        expected, _ = console_screen(reference, WORKED_EXAMPLE)
        problems = page.screen_problems(expected) + driver.execute_script(OFF_SCREEN)
    return report("WCAG's text spacing at 360 px: nothing lost or cut off", problems)


def check_pointer_cancellation(page_url, reference, driver):
    """A press on 结束输入 that slides off before release leaves the dialogue
    going; a press and release on it ends the input. In the form, a press
    slid off the switch's console link or off Shenzhen changes nothing."""
    page = Page(driver, page_url)
    page.keys("1" + Keys.ENTER)
    button = driver.execute_script(BOX, "end")
    away = driver.execute_script(BOX, "status")
    actions = ActionBuilder(driver)
    actions.pointer_action.move_to_location(round(button["x"] + button["width"] / 2),
                                            round(button["y"] + button["height"] / 2)).pointer_down()
    actions.pointer_action.move_to_location(round(away["x"] + 5), round(away["y"] - 20)).pointer_up()
    actions.perform()
    time.sleep(0.2)
    page.settle()
    problems = []
    if status_text(driver) or not page.line.is_enabled():
        problems.append("a press slid off 结束输入 ended the input: the status says %r" % status_text(driver))
    click_at(driver, button["x"] + button["width"] / 2, button["y"] + button["height"] / 2)
    page.settle()
    if not status_text(driver):
        problems.append("a click on 结束输入 did not end the input")

    # The switch and the market: a press slid off changes neither the view
    # nor the choice.
    form = Form(driver, page_url)
    for element_id, label, what_said, what, expected in (
            ("show-console", "控制台", "the address ends", "return location.hash", "#form"),
            ("market-2", "深圳", "the market chosen is",
             "return document.querySelector('input[name=market]:checked').value", "1")):
        x, y = form.center(element_id)
        # Released on the heading's far end, where nothing takes a click.
        away = driver.execute_script("return document.querySelector('h1').getBoundingClientRect()")
        actions = ActionBuilder(driver)
        actions.pointer_action.move_to_location(round(x), round(y)).pointer_down()
        actions.pointer_action.move_to_location(round(away["right"] - 5), round(away["y"] + 5)).pointer_up()
        actions.perform()
        time.sleep(0.2)
        found = driver.execute_script(what)
        if found != expected:
            problems.append("a press slid off %s: %s %r" % (label, what_said, found))
    return report("a press slid off a button, the switch or a market does nothing; a click on it acts", problems)


# WCAG's least target: 24 by 24 CSS px.
TARGET_PX = 24


def check_target_size(page_url, reference, driver):
    """On a 360 px phone, at the start and after the end of input: each
    button at least 24 × 24 px; the line too, or else a tap on a corner of
    the console well away from it (a target as large as the console) puts
    the focus on it."""
    problems = []
    with viewport(driver, 360, 740, True):
        page = Page(driver, page_url)
        for when in ("at the start", "after the end of input"):
            for element_id in ("line", "end", "restart"):
                box = driver.execute_script(BOX, element_id)
                # Hidden, or shut (the line after the end of input): no target.
                if box["width"] == 0 or not driver.find_element(By.ID, element_id).is_enabled():
                    continue
                if box["width"] >= TARGET_PX and box["height"] >= TARGET_PX:
                    continue
                if element_id != "line":
                    problems.append("%s %s is %.0f × %.0f px" % (when, element_id, box["width"], box["height"]))
                    continue
                screen = driver.execute_script(BOX, "screen")
                driver.execute_script("document.activeElement.blur()")
                tap_at(driver, screen["x"] + 4, screen["y"] + 4)
                focused = driver.execute_script("return document.activeElement.id")
                if focused != "line":
                    problems.append("%s the line is %.0f × %.0f px and a tap on the console puts the focus on %r"
                                    % (when, box["width"], box["height"], focused))
            page.keys(CTRL_D)
    return report("targets of 24 × 24 px at least: each button, the line or the console around it", problems)


# The visible text of each control, as drawn (its label's, for a field).
VISIBLE_TEXTS = """
    const visible = (element) => [...element.childNodes].map((node) =>
      node.nodeType === Node.TEXT_NODE ? node.data : visible(node)).join('');
    return [...document.querySelectorAll('button, input, a[href]')].filter((element) => {
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.height > 0;
    }).map((element) => [element.id, element.tagName === 'INPUT'
      ? [...element.labels].filter((label) => label.getBoundingClientRect().width > 1).map(visible).join(' ')
      : element.innerText]);
"""


def name_problems(driver, when):
    problems = []
    tree = AccessibilityTree(driver)
    for element_id, visible in driver.execute_script(VISIBLE_TEXTS):
        node = tree.of_element(element_id)
        heard = (node or {}).get("name", {}).get("value", "")
        if not heard.strip() or "".join(visible.split()) not in "".join(heard.split()):
            problems.append("%s %s is named %r, shows %r" % (when, element_id, heard, visible))
    return problems


def check_names_hold_visible_text(page_url, reference, driver):
    """Each control a person sees, its name for a screen reader and speech
    input holding its visible text (blanks aside): the switch's links, the
    console's line and buttons, after the end of input too (when 重新开始
    shows); the form's market choices and fields, with a field's message
    showing too."""
    page = Page(driver, page_url)
    problems = name_problems(driver, "at the start")
    page.keys(CTRL_D)
    problems += name_problems(driver, "after the end of input")
    form = Form(driver, page_url)
    problems += name_problems(driver, "in the form")
    form.type_trade("1", "7.04", "7,25", "1000")
    problems += name_problems(driver, "in the form with a message")
    return report("each control's name holds its visible text, in both views", problems)

# ---- The form view ----------------------------------------------------------------------

# The form view's controls, in the page's order: the switch, the market's
# two choices, the three fields.
FORM_CONTROLS = ("show-console", "show-form", "market-1", "market-2") + FIELDS

# The box of the label around the market choice `arguments[0]`: what a
# person sees and presses as that choice.
CHOICE_BOX = """
    const box = document.getElementById(arguments[0]).closest('label').getBoundingClientRect();
    return {x: box.x, y: box.y, width: box.width, height: box.height};
"""


def changed_area(before, after, scale, ratio):
    """CSS px² of two screenshots of one box that differ by `ratio` or more."""
    return sum(1 for row_before, row_after in zip(before, after) for old, new in zip(row_before, row_after)
               if contrast(old, new) >= ratio) / scale ** 2


def standing_out(driver, element_id, ratio):
    """CSS px² of the element's box that stand out by `ratio` or more from
    the colour most of the box has (its background): its text, drawn."""
    rows, scale = shot(driver, driver.execute_script(BOX, element_id), 0)
    counts = collections.Counter(tuple(pixel) for row in rows for pixel in row)
    background = counts.most_common(1)[0][0]
    return sum(1 for row in rows for pixel in row if contrast(pixel, background) >= ratio) / scale ** 2


# A field's message drawn: at least this many CSS px² of it at 4.5:1, about
# two characters' strokes at 16 px (a message is over twenty characters).
MESSAGE_DRAWN_PX2 = 100
# A radio choice's mark: at least this many CSS px² change at 3:1 when it is
# chosen or left (a dot of 5 × 5 px).
MARK_PX2 = 20


def form_look_problems(driver, form, when):
    """How the form, as drawn, fails to show each field's edge at 3:1, the
    focus ring on each control, which market is chosen, and a refused
    field's message."""
    problems = []
    driver.execute_script("document.activeElement.blur()")
    for field in FIELDS:
        for side, ratio in edge_contrasts(driver, field, ("top", "bottom", "left", "right")).items():
            if ratio < 3:
                problems.append("%s: the %s field's %s edge shows at %.2f:1 at its faintest, 3:1 needed"
                                % (when, field, side, ratio))
    for control in FORM_CONTROLS:
        driver.execute_script("document.getElementById(arguments[0]).focus()", control)
        focused, area, needed, ratio = focus_ring(driver)
        if focused != control:
            problems.append("%s: the focus is on %s, not on %s" % (when, focused, control))
        elif area < needed:
            problems.append("%s: the focus ring of %s: %.0f px² changed by 3:1 or more, %.0f needed (its "
                            "contrast %.2f:1)" % (when, control, area, needed, ratio))
    # Shenzhen chosen by the arrow key, the marks seen before and after with
    # the focus elsewhere.
    boxes = {choice: driver.execute_script(CHOICE_BOX, choice) for choice in ("market-1", "market-2")}
    driver.execute_script("document.activeElement.blur()")
    before = {choice: shot(driver, box, 0) for choice, box in boxes.items()}
    driver.execute_script("document.getElementById('market-1').focus()")
    ActionChains(driver).send_keys(Keys.ARROW_RIGHT).perform()
    form.settle()
    driver.execute_script("document.activeElement.blur()")
    for choice, box in boxes.items():
        (old, scale), (new, _) = before[choice], shot(driver, box, 0)
        area = changed_area(old, new, scale, 3)
        if area < MARK_PX2:
            problems.append("%s: %s %s by an arrow key changes %.0f px² of it by 3:1, %d needed: which market "
                            "is chosen does not show" % (when, choice, "chosen" if choice == "market-2" else "left",
                                                         area, MARK_PX2))
    form.type_trade("2", "7,04", "7.25", "1000")
    driver.execute_script("document.activeElement.blur()")
    drawn = standing_out(driver, "buy-note", 4.5)
    if drawn < MESSAGE_DRAWN_PX2:
        problems.append("%s: the message beside the buy price (%r) is drawn on %.0f px² at 4.5:1, %d needed"
                        % (when, form.state()["notes"][0], drawn, MESSAGE_DRAWN_PX2))
    return problems


def every_scheme():
    """(what to call it, its media features for emulated_media) for the
    light and the dark scheme, as set and with forced colours."""
    for forced in (False, True):
        for scheme in ("light", "dark"):
            media = {"prefers_color_scheme": scheme}
            if forced:
                media["forced_colors"] = "active"
            yield ("forced colours, %s scheme" if forced else "%s scheme") % scheme, media


def check_form_forced_colours(page_url, reference, driver):
    """The form in the light and dark schemes, as set and with forced
    colours: each field's edge at 3:1, the focus ring on each link of the
    switch, each market choice and each field, the chosen market's mark,
    and a refused field's message, all as drawn."""
    failures = 0
    for when, media in every_scheme():
        with emulated_media(driver, **media):
            form = Form(driver, page_url)
            failures += report("the form, %s: the fields' edges, the focus ring on each control, the market "
                               "chosen and a field's message show" % when, form_look_problems(driver, form, when))
    return failures


def check_form_motion(page_url, reference, driver):
    """Typing into the form, a field refused, a market chosen, the views
    switched and back, the focus moved: nothing animates for long or
    without end; with reduced motion nothing animates at all and no style
    sets a transition, an animation or smooth scrolling."""
    failures = 0
    for reduced in (False, True):
        with viewport(driver, 360, 640, False), emulated_media(
                driver, **({"prefers_reduced_motion": "reduce"} if reduced else {})):
            form = Form(driver, page_url)
            driver.execute_script(WATCH_ANIMATIONS)
            form.type_trade("2", "7.1", "7,3", "500")
            form.type_trade("2", "7.1", "7.3", "500")
            for link in ("show-console", "show-form"):
                form.press(link)
                time.sleep(0.2)
            ActionChains(driver).send_keys(Keys.TAB).perform()
            time.sleep(0.3)
            ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
            time.sleep(0.3)
            seen = driver.execute_script("return window.animationsSeen")
            if reduced:
                problems = ["with reduced motion: " + moving for moving in driver.execute_script(MOVING_STYLES)]
                problems += ["with reduced motion %s animates %s" % (seen[0]["what"], seen[0]["lasts"])] \
                    if seen else []
            else:
                long = [animation for animation in seen if animation["endless"] or animation["duration"] > 5000]
                problems = ["%s animates %s: nothing to pause or stop it" % (long[0]["what"], long[0]["lasts"])] \
                    if long else []
        failures += report("the form, %s" % ("reduced motion: nothing animates" if reduced else
                                              "motion as set: nothing animates for long"), problems)
    return failures


# The switch's links as a person meets them: name, text, place.
SWITCH_PLACES = """
    return [...document.querySelectorAll('nav a')].map((link) => {
      const box = link.getBoundingClientRect();
      return {id: link.id, text: link.innerText, x: box.x, y: box.y};
    });
"""

VIEW_SHOWN = "return document.getElementById('form-view').hidden ? 'console' : 'form'"


def switch_by_keys(driver, back, view):
    """Shift-Tab `back` times, then Enter; waits for `view` to show. The
    problems met, with the switch's links as they stand in the view."""
    chain = ActionChains(driver)
    for _ in range(back):
        chain.key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT)
    chain.send_keys(Keys.ENTER).perform()
    try:
        WebDriverWait(driver, 2).until(lambda d: d.execute_script(VIEW_SHOWN) == view)
    except TimeoutException:
        return ["%d Shift-Tab and Enter, to the %s: the %s shows, the focus on %r"
                % (back, view, driver.execute_script(VIEW_SHOWN), driver.execute_script(
                    "return document.activeElement.id"))]
    return []


def switch_place_problems(first, now, when):
    """The switch as `now` against `first`: the same links with the same
    texts, on the same row, in the same order from the left (the view
    shown is marked bold, so a link may move by a few pixels)."""
    def seen(links):
        return [(link["id"], " ".join(link["text"].split()), round(link["y"]))
                for link in sorted(links, key=lambda link: link["x"])]
    if seen(now) != seen(first):
        return ["%s: the switch is %r, in the console it was %r" % (when, seen(now), seen(first))]
    return []


def check_keyboard_across_views(page_url, reference, driver):
    """At 360 × 640, by keys alone: from the console's line back to the
    switch and into the form, the market changed by an arrow key, a price
    typed, back to the console, the worked example typed there, and into
    the form again. In each view Tab and Shift-Tab go round every control
    in reading order and back (a radio group one stop, at its choice), each
    in view and uncovered with the focus, changing nothing; the switch the
    same in both views; what was typed in each view still there after the
    other."""
    native = Native(reference)
    problems = []
    with viewport(driver, 360, 640, False):
        page = Page(driver, page_url)
        switch = driver.execute_script(SWITCH_PLACES)
        problems += switch_by_keys(driver, 1, "form")
        problems += switch_place_problems(switch, driver.execute_script(SWITCH_PLACES), "in the form")
        problems += keyboard_problems(driver, "in the form, switched to by keys")
        form = Form.__new__(Form)
        form.driver, form.phone = driver, False
        ActionChains(driver).send_keys(Keys.TAB).send_keys(Keys.ARROW_RIGHT).perform()
        state = form.settle()
        if state["market"] != "2" or state["focus"] != "market-2":
            problems.append("Tab and the right arrow in the form: the market %s, the focus on %r"
                            % (state["market"], state["focus"]))
        problems += keyboard_problems(driver, "in the form, Shenzhen chosen by the arrow key")
        ActionChains(driver).send_keys(Keys.TAB).key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL) \
            .send_keys("7.1").perform()
        form.settle()
        problems += switch_by_keys(driver, 3, "console")
        problems += keyboard_problems(driver, "back in the console")
        ActionChains(driver).send_keys(Keys.TAB + Keys.TAB).perform()
        for line in WORKED_EXAMPLE:
            page.keys(line + Keys.ENTER)
        expected, _ = console_screen(reference, WORKED_EXAMPLE)
        problems += ["the worked example typed after a visit to the form: " + problem
                     for problem in page.screen_problems(expected)]
        problems += switch_by_keys(driver, 1, "form")
        problems += keyboard_problems(driver, "back in the form")
        trade = ("2", "7.1", "7.25", "1000")
        state = form.settle()
        if [state["market"]] + state["fields"] != list(trade) or state["result"] != native.answers([trade])[0]:
            problems.append("back in the form: market %s, fields %r, answers %r; expected the trade %r left there "
                            "and its answers" % (state["market"], state["fields"], state["result"], trade))
        problems += switch_by_keys(driver, 1, "console")
        problems += ["back in the console again: " + problem for problem in page.screen_problems(expected)]
    return report("the keyboard alone across both views: Tab and Shift-Tab round each in reading order, the "
                  "market by arrow keys, the switch by Enter and the same in both, nothing typed lost", problems)


# Chromium's settings for the size of text: twice the 16 px the page is
# made for, as promises_test's large text.
LARGE_TEXT = {"webkit": {"webprefs": {"default_font_size": 32, "default_fixed_font_size": 32,
                                      "minimum_font_size": 32}}}

# A refused buy price put in as a phone's keyboard does.
REFUSE_BUY = """
    const field = document.getElementById('buy');
    field.focus();
    field.select();
"""


def form_layout_problems(driver, form, expected, when):
    """The form as it opened (the example answered), then with a refused
    buy price: the answers the native program's, the message there, nothing
    past the screen's edge or cut off."""
    state = form.settle()
    problems = [] if state["result"] == expected else ["%s: the answers are %r" % (when, state["result"])]
    problems += driver.execute_script(OFF_SCREEN)
    driver.execute_script(REFUSE_BUY)
    driver.execute_cdp_cmd("Input.insertText", {"text": "7,04"})
    state = form.settle()
    if not state["notes"][0]:
        problems.append("%s: no message beside the refused buy price" % when)
    problems += driver.execute_script(OFF_SCREEN)
    return ["%s: %s" % (when, problem) for problem in problems]


def check_form_text_spacing_and_reflow(page_url, reference, driver):
    """The form on a 360 px phone with WCAG's text spacing, and at 320 px
    with the text as set and at twice its size: the example's answers the
    native program's, a field's message, nothing cut off or past the edge."""
    expected = Native(reference).answers([FORM_EXAMPLE])[0]
    failures = 0
    with viewport(driver, 360, 740, True):
        form = Form(driver, page_url)
        driver.execute_script(TEXT_SPACING)
        failures += report("the form with WCAG's text spacing at 360 px: nothing lost or cut off",
                           form_layout_problems(driver, form, expected, "text spacing"))
    problems = []
    with viewport(driver, 320, 640, True):
        problems += form_layout_problems(driver, Form(driver, page_url), expected, "text as set")
    large = start_browser(900, 1000, LARGE_TEXT)
    try:
        with viewport(large, 320, 640, True):
            problems += form_layout_problems(large, Form(large, page_url), expected, "text at 200 %")
    finally:
        large.quit()
    failures += report("the form at 320 px, text as set and at 200 %: nothing runs off the screen or is cut off",
                       problems)
    return failures


# The corners of the element's box, 3 px inside, and what a press there hits.
CORNER_HITS = """
    const element = document.getElementById(arguments[0]);
    const target = element.type === 'radio' ? element.closest('label') : element;
    const box = target.getBoundingClientRect();
    const corners = [[box.left + 3, box.top + 3], [box.right - 3, box.top + 3], [box.left + 3, box.bottom - 3],
                     [box.right - 3, box.bottom - 3]];
    return {width: box.width, height: box.height, corners, missed: corners.filter(([x, y]) => {
      const hit = document.elementFromPoint(x, y);
      return hit === null || !(hit === target || target.contains(hit));
    }).length};
"""


def check_form_target_size(page_url, reference, driver):
    """On a 360 px phone, the form: each link of the switch and each field
    24 × 24 px at least and pressed anywhere in it; each market choice's
    target (the choice as drawn, its label) as large, and a tap at its far
    corner, away from the round mark, chooses it."""
    problems = []
    with viewport(driver, 360, 740, True):
        form = Form(driver, page_url, phone=True)
        for control in ("show-console", "show-form", "market-2", "market-1") + FIELDS:
            found = driver.execute_script(CORNER_HITS, control)
            if found["width"] < TARGET_PX or found["height"] < TARGET_PX:
                problems.append("%s is %.0f × %.0f px" % (control, found["width"], found["height"]))
            if found["missed"]:
                problems.append("%d of the corners of %s are covered by something else" % (found["missed"], control))
            if control.startswith("market-"):
                x, y = found["corners"][3]
                tap_at(driver, x, y)
                chosen = form.settle()["market"]
                if chosen != control[-1]:
                    problems.append("a tap at the far corner of %s leaves market %s chosen" % (control, chosen))
    return report("the form's targets of 24 × 24 px at least, each pressed anywhere in it", problems)


# (field, text, what its message must say, in Chinese and in English): each
# kind of text a person types that the program would not read as meant,
# with the message pinned to name the fix.
ERROR_CASES = [
    ("buy", "7,04", "逗号", "comma is not a decimal point"),
    ("sell", "７.２５", "半角", "half-width"),
    ("shares", "1000.5", "小数点", "no decimal point"),
    ("buy", "", "请输入", "enter a number"),
    ("sell", "7.25 7.30", "一个数", "one number"),
    ("buy", "7.04 ", "空格", "no blank after"),
    # What a Chinese input method types in full-width mode, and a paste's
    # no-break space: each names its own fix.
    ("buy", "\u30007.04", "半角空格", "use a half-width space or delete it"),
    ("sell", "7.25\u3000", "删去", "full-width space: delete it"),
    ("buy", "7。04", "半角小数点", 'half-width point "."'),
    ("sell", "7．25", "半角小数点", 'half-width point "."'),
    ("shares", "1000。", "小数点", "no decimal point"),
    ("sell", "7，25", "逗号", "comma is not a decimal point"),
    ("buy", "\u00a07.04", "普通空格", "use a plain space or delete it"),
]


def check_form_errors(page_url, reference, driver):
    """Each kind of text the form refuses, typed by keys: beside its field a
    message, drawn on screen, that says what to type instead, in Chinese
    and English; no answer; and once the field is put right, the message
    gone and the answers back."""
    problems = []
    form = Form(driver, page_url)
    expected = Native(reference).answers([FORM_EXAMPLE])[0]
    for field, text, chinese, english in ERROR_CASES:
        values = dict(zip(FIELDS, FORM_EXAMPLE[1:]), **{field: text})
        state = form.type_trade("1", *(values[name] for name in FIELDS))
        note = state["notes"][FIELDS.index(field)]
        if chinese not in note or english not in note:
            problems.append("%s %r: the message is %r, not saying %s (%s)" % (field, text, note, chinese, english))
        if state["result"] or state["breakEven"]:
            problems.append("%s %r: answers beside it: %r %r" % (field, text, state["result"], state["breakEven"]))
        driver.execute_script("document.activeElement.blur()")
        drawn = standing_out(driver, field + "-note", 4.5)
        if drawn < MESSAGE_DRAWN_PX2:
            problems.append("%s %r: the message is drawn on %.0f px² at 4.5:1, %d needed"
                            % (field, text, drawn, MESSAGE_DRAWN_PX2))
    state = form.type_trade(*FORM_EXAMPLE)
    if any(state["notes"]) or state["result"] != expected:
        problems.append("the example typed again: messages %r, answers %r" % (state["notes"], state["result"]))
    return report("the form's messages: beside each refused field, drawn, saying the fix; gone once it is right",
                  problems)



# ---- The form's states, audited in every scheme ----------------------------------------

def fail_every_run(driver):
    """Every run from now on fails as a run out of memory does (through the
    page's own hook, on which every run of the program waits)."""
    driver.execute_script("""
        tradecalcTestHooks.failRuns(new RangeError(
          'WebAssembly.Memory.grow(): Out of memory: Maximum memory size exceeded'));""")


def refused_state(driver, form, native):
    """A refused buy price with its message: the message's box, and what is
    wrong with the state if it did not come about."""
    state = form.type_trade("1", "7,04", "7.25", "1000")
    return ["buy-note"], [] if state["notes"][0] and not state["result"] else [
        "no message, or answers beside it: %r %r" % (state["notes"], state["result"])]


def answers_state(trade, break_even):
    """How to bring about the answers for `trade` (market, buy, sell,
    shares) beside a break-even text that `break_even` (a pattern) finds."""
    def bring_about(driver, form, native):
        state = form.type_trade(*trade)
        ok = state["result"] == native.answers([trade])[0] and re.search(break_even, state["breakEven"])
        return ["result", "break-even"], [] if ok else ["shown %r %r" % (state["result"], state["breakEven"])]
    return bring_about


def cannot_run_state(driver, form, native):
    """The program cannot run (out of memory): the form says so."""
    fail_every_run(driver)
    state = form.type_trade("1", "7.04", "7.31", "1000")
    return ["form-status"], [] if "无法运行" in state["status"] and not state["result"] else [
        "the status says %r, the answers %r" % (state["status"], state["result"])]


FORM_STATES = (("a refused field", refused_state),
               ("the answers and the break-even price", answers_state(FORM_EXAMPLE, r"\d\.\d\d$")),
               # No share traded in Shanghai: its flat charges and nothing to
               # sell, so "none up to the bound" beside the answers.
               ("none up to the bound", answers_state(("1", "7.04", "7.25", "0"), "没有")),
               ("cannot run", cannot_run_state))
# Each text that says something drawn at 4.5:1 on this much at least, in CSS
# px²: a few characters' strokes at 16 px (each says ten characters or more).
STATE_TEXT_PX2 = 100


def check_form_states_audited(page_url, reference, driver, axe_source):
    """Each state of the form, in the light and dark schemes and with forced
    colours in each: a refused field with its message, the answers with the
    break-even price, "none up to the bound", "cannot run". In each, axe-core
    with every rule finds no violation, and each text the state shows is
    drawn at 4.5:1 against its background (screenshots). Catches a colour
    fixed for one scheme (the light scheme's dark red message, or a dark
    grey for the answers, on the dark page), and a state whose style hides
    it under forced colours. Chromium only: the schemes and forced colours
    are emulated through its DevTools protocol, and axe-core is loaded
    through it past the page's policy; the other engines' drivers have
    neither."""
    native = Native(reference)
    failures = 0
    for when, media in every_scheme():
        problems = []
        with emulated_media(driver, **media):
            for state_name, bring_about in FORM_STATES:
                form = Form(driver, page_url)
                boxes, found = bring_about(driver, form, native)
                problems += ["%s: %s" % (state_name, problem) for problem in found]
                driver.execute_script("document.activeElement.blur()")
                for box in boxes:
                    drawn = standing_out(driver, box, 4.5)
                    if drawn < STATE_TEXT_PX2:
                        problems.append("%s: #%s is drawn on %.0f px² at 4.5:1, %d needed"
                                        % (state_name, box, drawn, STATE_TEXT_PX2))
                driver.execute_cdp_cmd("Runtime.evaluate", {"expression": axe_source})
                results = driver.execute_async_script(RUN_AXE)
                if "error" in results:
                    problems.append("%s: axe-core: %s" % (state_name, results["error"]))
                for violation in results.get("violations", []):
                    problems.append("%s: axe-core %s (%s): %s; %s" % (
                        state_name, violation["id"], violation["impact"], violation["help"],
                        "; ".join(violation["nodes"][:3])))
        failures += report("the form's states (a refused field, the answers, none, cannot run), %s: axe-core "
                           "and every text at 4.5:1" % when, problems)
    return failures


# ---- A phone held sideways --------------------------------------------------------------

def short_wide_problems(driver, page_url, reference, when):
    """The page at the screen it is given, in both views: every control
    reached by Tab and Shift-Tab, in view and uncovered with the focus; in
    the console, the answer and the line in view after each line sent; in
    the form, after a key in each field, the answers, the break-even price
    and the field."""
    problems = []
    page = Page(driver, page_url)
    problems += keyboard_problems(driver, "%s, the console" % when)
    driver.execute_script("document.getElementById('line').focus()")
    for number, text in enumerate(WORKED_EXAMPLE * 3):
        send_line(driver, text)
        problems += ["%s, the console after line %d: %s" % (when, number + 1, problem)
                     for problem in driver.execute_async_script(ANSWER_IN_VIEW)]
    form = Form(driver, page_url)
    problems += keyboard_problems(driver, "%s, the form" % when)
    expected = Native(reference).answers([FORM_EXAMPLE])[0]
    for field, key in zip(FIELDS, ("5", "1", "0")):
        driver.execute_script("document.getElementById(arguments[0]).focus()", field)
        ActionChains(driver).send_keys(Keys.END + key).perform()
        problems += ["%s, the form after a key in the %s field: %s" % (when, field, problem)
                     for problem in driver.execute_script(ANSWERS_IN_VIEW)]
        ActionChains(driver).send_keys(Keys.BACKSPACE).perform()
        form.settle()
    if form.state()["result"] != expected:
        problems.append("%s: the form's answers are %r, not the native program's" % (when, form.state()["result"]))
    return problems


def check_short_wide_screen(page_url, reference, driver):
    """A phone held sideways, 740 × 360, with text as set and at 200 %: in
    both views every control reachable by the keyboard and in view when it
    has the focus; the console's answer and line in view after each line;
    the form's answers and break-even price in view after a key in each of
    its fields (WCAG 1.3.4, 1.4.10). Catches a page that hides its answers,
    or leaves them below the fold, on a screen less than 480 px high."""
    problems = []
    with viewport(driver, 740, 360, True):
        problems += short_wide_problems(driver, page_url, reference, "text as set")
    large = start_browser(900, 1000, LARGE_TEXT)
    try:
        with viewport(large, 740, 360, True):
            problems += short_wide_problems(large, page_url, reference, "text at 200 %")
    finally:
        large.quit()
    return report("740 × 360, text as set and at 200 %: every control reachable, the answers and the "
                  "break-even price in view after a key, in both views", problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--axe", required=True, help="axe-core's axe.min.js")
    parser.add_argument("--only", help="run only the check of this name")
    args = parser.parse_args()
    axe_source = read_axe(args.axe)
    if axe_source is None:
        return 1
    page_url = pathlib.Path(args.page).resolve().as_uri()

    checks = [
        ("map", lambda driver: check_map(page_url, driver, axe_source)),
        ("forced colours", lambda driver: check_forced_colours(page_url, args.reference, driver)),
        ("motion", lambda driver: check_motion(page_url, args.reference, driver)),
        ("long session", lambda driver: check_long_session(page_url, args.reference, driver)),
        ("keyboard alone", lambda driver: check_keyboard_alone(page_url, args.reference, driver)),
        ("typing ahead", lambda driver: check_typing_ahead(page_url, args.reference, driver)),
        ("start again", lambda driver: check_start_again(page_url, args.reference, driver)),
        ("text spacing", lambda driver: check_text_spacing(page_url, args.reference, driver)),
        ("pointer cancellation", lambda driver: check_pointer_cancellation(page_url, args.reference, driver)),
        ("target size", lambda driver: check_target_size(page_url, args.reference, driver)),
        ("names", lambda driver: check_names_hold_visible_text(page_url, args.reference, driver)),
        ("form forced colours", lambda driver: check_form_forced_colours(page_url, args.reference, driver)),
        ("form motion", lambda driver: check_form_motion(page_url, args.reference, driver)),
        ("keyboard across views", lambda driver: check_keyboard_across_views(page_url, args.reference, driver)),
        ("form text spacing and reflow",
         lambda driver: check_form_text_spacing_and_reflow(page_url, args.reference, driver)),
        ("form target size", lambda driver: check_form_target_size(page_url, args.reference, driver)),
        ("form errors", lambda driver: check_form_errors(page_url, args.reference, driver)),
        ("form states", lambda driver: check_form_states_audited(page_url, args.reference, driver, axe_source)),
        ("short wide screen", lambda driver: check_short_wide_screen(page_url, args.reference, driver)),
    ]
    driver = start_browser(900, 1000)
    try:
        failures = run_checks(driver, checks, args.only)
    finally:
        driver.quit()
    print("%d failed" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
