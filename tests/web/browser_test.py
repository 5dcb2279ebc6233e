#!/usr/bin/python3
"""The page tradecalc.html in headless Chromium, opened from disk and typed
into through WebDriver as a person types, against the native program: what
needs Chromium's own DevTools protocol. The checks every engine runs
(typed cases, pastes, Ctrl-D and Ctrl-Z, generated dialogues, the GBK
decoder...) are engines_test.py's, and take this file's cases, TYPED_CASES
and EDIT_CASES, and its drawn screen, DRAWN_SCREEN.

The screen must be exactly what a GBK console shows for the same bytes: the
native program's output when it waits after each line (native_wait.py),
with each line echoed where it was typed. Both in the text the page holds
and as it is drawn: the characters' lines read from where they stand on the
screen, none cut off by an element that clips nor past the console's right
edge, the latest line and the input field after it in view. Checked here
for the worked example in the light and the dark colour scheme, wide and on
a phone (device emulation), and for Enter during and just after a pinyin
input method's composition (driven through Chromium's DevTools protocol).
No request may leave the page, the browser may report no error (a
Content-Security-Policy violation among them), and the policy may allow
nothing but the page's own hashed script and style and WebAssembly. Keeps
screenshots of the worked example (wide and 360 px, in the light and the
dark colour scheme) in --work-dir, where every line in view must show ink,
and prints the time from Enter to the answer after 1,000 passes. The page's
promises to the person using it (focus, copying, phones, screen readers,
keys, text as text) are in promises_test.py.

Runs with Debian's /usr/bin/python3 (package python3-selenium), chromium
and chromium-driver.

    browser_test.py --page tradecalc.html --reference NATIVE_PROGRAM --work-dir DIR
                    [--forbid TEXT ...]
"""

import argparse
import contextlib
import json
import os
import pathlib
import sys
import time

from selenium import webdriver
from selenium.common.exceptions import TimeoutException, WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

here = os.path.dirname(os.path.abspath(__file__))
from native_wait import output_at_end, output_when_waiting  # noqa: E402

MAX_PAGE_BYTES = 150 * 1024
WAIT_SECONDS = 60
# Keys ending the input, after the text still on the line.
CTRL_D = Keys.CONTROL + "d" + Keys.CONTROL
CTRL_Z = Keys.CONTROL + "z" + Keys.CONTROL


def gbk(text):
    """What a GBK console sends for `text` (no line end)."""
    return text.encode("gbk", errors="replace")


# ---- The browser ----------------------------------------------------------------

def start_browser(width, height, prefs=None):
    """Headless Chromium with a window of width × height, and the profile's
    preferences `prefs` (settings a person makes, such as font sizes)."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                     "--window-size=%d,%d" % (width, height)):
        options.add_argument(argument)
    if prefs:
        options.add_experimental_option("prefs", prefs)
    # Every network event and every console message, read back at the end.
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


DRAWN_SCREEN = r"""
    // The transcript as it is drawn: its characters gathered into the lines they
    // stand on by where their boxes are on the screen. A "\n" between two lines
    // is a line end; a line that goes on below with no "\n" (wrapped at the
    // screen's edge) is joined back. A line box's height with no character in it
    // is an empty line. A character with no box, or hidden, is not drawn; one
    // outside an element that cuts off what overflows it can never be seen (no
    // scrolling brings it). Then, for the latest line and the input field: where
    // they are, and whether they are in view, not scrolled away or covered.
    const transcript = document.getElementById('transcript');
    const screen = document.getElementById('screen');
    const field = document.getElementById('line');
    let pitch = parseFloat(getComputedStyle(transcript).lineHeight);
    const lines = [];
    const problems = [];
    let middle = null;  // the vertical middle of the line being gathered
    let lineEnds = 0;   // how many "\n" since the last character drawn
    let latest = [];    // the boxes of the latest line's characters
    const cut = new Set();  // the lines with characters cut off
    const inked = [];       // for each line, the box around its characters but blanks
    const past = new Set(); // the lines running past the console's right edge
    const edge = screen.getBoundingClientRect().right;
    // The boxes of the elements around `element` that clip what overflows them.
    const clipsAround = (element) => {
      const boxes = [];
      for (let around = element; around !== null; around = around.parentElement) {
        const style = getComputedStyle(around);
        if (/hidden|clip/.test(style.overflowX + style.overflowY) || /paint|strict|content/.test(style.contain))
          boxes.push(around.getBoundingClientRect());
      }
      return boxes;
    };
    const range = document.createRange();
    const walker = document.createTreeWalker(transcript, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      const hidden = getComputedStyle(node.parentElement).visibility !== 'visible';
      const clips = clipsAround(node.parentElement);
      for (let i = 0; i < node.length;) {
        const size = node.data.codePointAt(i) > 0xffff ? 2 : 1;
        const character = node.data.substr(i, size);
        range.setStart(node, i);
        range.setEnd(node, i + size);
        i += size;
        if (character === '\n') { ++lineEnds; continue; }
        // WebKit gives a character just after a line end an empty box at the
        // end of the line before, then its own: the last box with a width.
        const boxes = [...range.getClientRects()];
        const box = boxes.filter((b) => b.width > 0).pop() ?? boxes[0];
        if (hidden || box === undefined) continue;
        const boxMiddle = (box.top + box.bottom) / 2;
        if (!(pitch >= 1)) pitch = Math.max(box.height, 1);
        if (middle === null || boxMiddle > middle + pitch / 2) {
          if (middle === null || lineEnds > 0) {
            const skipped = middle === null ? 0 : Math.round((boxMiddle - middle) / pitch) - 1;
            for (let k = 0; k < skipped; ++k) lines.push('');
            lines.push('');
          }
          middle = boxMiddle;
          latest = [];
        }
        lines[lines.length - 1] += character;
        const x = (box.left + box.right) / 2;
        if (!clips.every((clip) => clip.left <= x && x <= clip.right && clip.top <= boxMiddle && boxMiddle <= clip.bottom))
          cut.add(lines.length - 1);
        latest.push(box);
        lineEnds = 0;
        if (character.trim() !== '') {
          if (box.right > edge + 1) past.add(lines.length - 1);
          const around = inked[lines.length - 1] ??= {left: box.left, top: box.top, right: box.right, bottom: box.bottom};
          around.left = Math.min(around.left, box.left);
          around.top = Math.min(around.top, box.top);
          around.right = Math.max(around.right, box.right);
          around.bottom = Math.max(around.bottom, box.bottom);
        }
      }
    }
    for (let k = 0; k < lineEnds; ++k) lines.push('');
    if (cut.size > 0) problems.push(cut.size + ' lines cut off, the first ' + JSON.stringify(lines[Math.min(...cut)]));
    // The console wraps its lines (blanks may hang past the edge).
    if (past.size > 0)
      problems.push(past.size + ' lines past the right edge, the first ' + JSON.stringify(lines[Math.min(...past)]));
    // In view: what a person would touch there is the console itself.
    const seen = (box, target) => {
      const hit = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
      return hit !== null && (target === null ? screen.contains(hit) : hit === target);
    };
    if (!latest.every((box) => seen(box, null))) problems.push('the latest line is not in view');
    if (!field.disabled) {
      const box = field.getBoundingClientRect();
      if (box.height < 8 || !seen(box, field)) problems.push('the input field is not in view');
      // Room for ten half-width characters at least: what is typed shows.
      if (box.width < 5 * parseFloat(getComputedStyle(field).fontSize)) problems.push('the input field is too narrow');
      // Where the next character would go: on the line after the last line end,
      // or after the prompt (on the next line where it does not fit).
      const last = latest[latest.length - 1];
      const below = ((box.top + box.bottom) / 2 - middle) / pitch - lineEnds;
      if (last !== undefined && !(Math.abs(below) < 0.5 ? lineEnds > 0 || box.left >= last.right - 1
                                                        : lineEnds === 0 && below > 0.5 && below < 1.5))
        problems.push('the input field is not after the latest line');
    }
    return [lines.join('\n'), problems, inked];
"""


LINES_WITHOUT_INK = r"""
    // Decoded here (no request: the page's policy allows none), then read
    // pixel by pixel; the background is the console's, just inside its border.
    const [png, lines, boxes, done] = arguments;
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    createImageBitmap(new Blob([bytes], {type: 'image/png'})).then((bitmap) => {
      const canvas = document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const scale = bitmap.width / innerWidth;
      const at = (x, y) => (Math.floor(y * scale) * bitmap.width + Math.floor(x * scale)) * 4;
      const corner = document.getElementById('screen').getBoundingClientRect();
      const background = pixels.slice(at(corner.left + 2, corner.top + 2), at(corner.left + 2, corner.top + 2) + 3);
      const blank = [];
      boxes.forEach((box, index) => {
        if (box === null || box.top < 0 || box.bottom > innerHeight) return;
        for (let y = box.top; y < box.bottom; y += 1 / scale)
          for (let x = box.left; x < box.right; x += 1 / scale) {
            const pixel = at(x, y);
            if ([0, 1, 2].some((channel) => Math.abs(pixels[pixel + channel] - background[channel]) > 96)) return;
          }
        blank.push(lines[index]);
      });
      done(blank);
    }, (error) => done(['the screenshot did not decode: ' + error]));
"""


def difference(actual, expected):
    """`actual` and `expected`, whole when short, else around where they part."""
    if len(actual) + len(expected) < 4000:
        return "\n%s\nexpected:\n%s" % (actual, expected)
    at = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b), min(len(actual), len(expected)))
    return "differs at character %d\n%r\nexpected\n%r" % (
        at, actual[max(0, at - 200):at + 200], expected[max(0, at - 200):at + 200])


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        driver.get(url)
        WebDriverWait(driver, WAIT_SECONDS).until(
            lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))
        self.line = driver.find_element(By.ID, "line")
        self.settle()

    def settle(self):
        """Waits until every line sent has its output on screen."""
        WebDriverWait(self.driver, WAIT_SECONDS).until(
            lambda d: d.find_element(By.ID, "transcript").get_attribute("aria-busy") == "false")

    def screen(self):
        """The transcript's text, as a person copies it."""
        return self.driver.execute_script("return document.getElementById('transcript').textContent")

    def screen_problems(self, expected):
        """How the screen differs from `expected`, what a console shows: in
        the text it holds, in the text as drawn, or in what is in view."""
        problems = []
        text = self.screen()
        if text != expected:
            problems.append("screen %s" % difference(text, expected))
        drawn, layout, _ = self.driver.execute_script(DRAWN_SCREEN)
        if drawn != expected:
            problems.append("screen as drawn %s" % difference(drawn, expected))
        return problems + layout

    def lines_without_ink(self):
        """The lines in view with characters but no ink on a screenshot: no
        pixel in their box far from the console's background (text drawn
        in its background's colour, or not at all)."""
        lines, _, boxes = self.driver.execute_script(DRAWN_SCREEN)
        return self.driver.execute_async_script(LINES_WITHOUT_INK, self.driver.get_screenshot_as_base64(),
                                                lines.split("\n"), boxes)

    def type(self, keys):
        self.line.send_keys(keys)
        self.settle()

    def keys(self, keys):
        """Keys pressed where the caret is (send_keys may move it: it focuses
        the field first); Shift and Control held down until pressed again."""
        chain = ActionChains(self.driver)
        held = set()
        for key in keys:
            if key in (Keys.SHIFT, Keys.CONTROL):
                (chain.key_up if key in held else chain.key_down)(key)
                held ^= {key}
            else:
                chain.send_keys(key)
        chain.perform()
        self.settle()

    def paste(self, text):
        """`text` put on the system clipboard, then Ctrl-V at the caret: the
        browser's own paste, with its default action where the page leaves
        it one."""
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        error = self.driver.execute_async_script("""
            const [text, done] = arguments;
            navigator.clipboard.writeText(text).then(() => done(null), (error) => done(String(error)));
        """, text)
        if error is not None:
            raise AssertionError("the clipboard took no text: " + error)
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys("v").key_up(Keys.CONTROL).perform()
        self.settle()

    def compose(self, text):
        """An input method's composition at the caret, `text` as composed so far."""
        self.driver.execute_cdp_cmd("Input.imeSetComposition", {
            "text": text, "selectionStart": len(text), "selectionEnd": len(text)})
        self.settle()

    def commit(self, text):
        """The input method confirms `text`: it ends the composition."""
        self.driver.execute_cdp_cmd("Input.insertText", {"text": text})
        self.settle()

    def enter_key(self, key_code):
        """Enter pressed down as the system delivers it, with the key code it
        reports (229 when an input method took the key); during a composition
        the browser marks it as composing."""
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": "rawKeyDown", "key": "Enter", "code": "Enter",
            "windowsVirtualKeyCode": key_code, "nativeVirtualKeyCode": key_code})
        self.settle()


# ---- What a console shows ----------------------------------------------------------

@contextlib.contextmanager
def viewport(driver, width, height, phone):
    """The window at width × height for what runs inside; on a phone, the
    browser's device emulation (a mobile viewport, touch), taken off after."""
    if not phone:
        driver.set_window_size(width, height)
        yield
        return
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 2, "mobile": True})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True})
    try:
        yield
    finally:
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


@contextlib.contextmanager
def color_scheme(driver, scheme):
    """The page seen with the system's colour scheme `scheme` ("light" or
    "dark"), through the browser's media emulation, taken off after."""
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
        "features": [{"name": "prefers-color-scheme", "value": scheme}]})
    try:
        yield
    finally:
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


def report(name, problems):
    """Prints the case's outcome; 1 when it failed, else 0."""
    if problems:
        print("FAIL %s\n%s" % (name, "\n".join(problems)))
        return 1
    print("ok   %s" % name)
    return 0


def first_line(error):
    """What went wrong, in a line: a step found nothing to act on, or the
    page did not settle."""
    if isinstance(error, TimeoutException):
        return "the page did not get ready or settle in %d s" % WAIT_SECONDS
    return (getattr(error, "msg", None) or str(error)).splitlines()[0]


def run_checks(driver, checks, only=None):
    """Runs each (name, check) of `checks` in turn, a check being a function
    of `driver` that returns its failures, and prints how long each took. A
    check that cannot go on (the page never ready, a step with nothing to act
    on) fails, and the rest still run. With `only`, just the check of that
    name. Returns the failures."""
    failures = 0
    for name, check in checks:
        if only and name != only:
            continue
        started = time.monotonic()
        try:
            failures += check(driver)
        except (WebDriverException, AssertionError) as error:
            print("FAIL %s: %s" % (name, first_line(error)))
            failures += 1
        print("     (%s: %.1f s)" % (name, time.monotonic() - started))
    return failures


def console_screen(program, lines, last=None):
    """The screen of a GBK console after `lines` typed with Enter, then, if
    `last` is given, that text and the end of input: the output when the
    program waits after each line, each line echoed before what it brought."""
    sent = b""
    screen = output_when_waiting(program, sent)
    shown = len(screen)
    text = screen.decode("gbk")
    for line in lines:
        sent += gbk(line) + b"\n"
        output = output_when_waiting(program, sent)
        text += gbk(line).decode("gbk") + "\n" + output[shown:].decode("gbk")
        shown = len(output)
    status = None
    if last is not None:
        sent += gbk(last)
        output, status = output_at_end(program, sent)
        text += gbk(last).decode("gbk") + output[shown:].decode("gbk")
    return text, status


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


def check_worked_example(page_url, reference, driver, work_dir):
    """The three figures on screen, and the whole screen as a console draws
    it; screenshots wide and on a 360 px phone (the browser's device
    emulation: a mobile viewport, touch), in the light and the dark colour
    scheme."""
    failures = 0
    expected, _ = console_screen(reference, ["1", "7.04,7.25,1000"])
    for width, height, phone, scheme, name in (
            (900, 700, False, "light", "worked-example.png"),
            (360, 740, True, "light", "worked-example-360.png"),
            (900, 700, False, "dark", "worked-example-dark.png"),
            (360, 740, True, "dark", "worked-example-dark-360.png")):
        with viewport(driver, width, height, phone), color_scheme(driver, scheme):
            page = Page(driver, page_url)
            page.type("1" + Keys.ENTER)
            page.type("7.04,7.25,1000" + Keys.ENTER)
            screen = page.screen()
            figures = ["买入投入资金7072.679961\n", "卖出获得资金7216.375000\n", "利润是143.695039\n"]
            missing = [figure for figure in figures if figure not in screen]
            problems = page.screen_problems(expected)
            problems += ["no ink on the screenshot: %r" % line for line in page.lines_without_ink()]
            # Readable at this width: the page is as wide as the screen, nothing
            # wider, and the banner's rule is on one line.
            inner_width, overflow, rule_lines = driver.execute_script("""
                const root = document.documentElement;
                const probe = document.createElement('span');
                probe.textContent = '='.repeat(36);
                document.getElementById('transcript').append(probe);
                const lines = probe.getClientRects().length;
                probe.remove();
                return [innerWidth, root.scrollWidth > root.clientWidth, lines];""")
            if missing or overflow or inner_width != width or rule_lines != 1 or problems:
                print("FAIL worked example at %d px, %s: missing %r, window %d px wide, wider than it: %s, "
                      "the 36-character rule on %d lines\n%s"
                      % (width, scheme, missing, inner_width, overflow, rule_lines, "\n".join(problems)))
                failures += 1
            else:
                print("ok   worked example at %d px, %s: 7072.679961, 7216.375000, 143.695039" % (width, scheme))
            driver.save_screenshot(os.path.join(work_dir, name))
            print("     screenshot %s" % os.path.join(work_dir, name))
    driver.set_window_size(900, 1000)
    return failures


# Pastes and input methods into a line that may already hold text: (name,
# steps, the lines they send, the text they leave on the line). A step is
# ("keys", keys pressed at the caret), ("paste", text through the clipboard),
# ("compose", an input method's text being composed), ("commit", the text it
# confirms) or ("enter", the key code the browser reports, Enter pressed as
# the system delivers it: 229 when an input method took the key). Then a
# plain Enter must send the text left on the line, as it stands.
LEFT = Keys.ARROW_LEFT
SELECT_LEFT = Keys.SHIFT + Keys.ARROW_LEFT + Keys.SHIFT
EDIT_CASES = [
    # Text on the line joins the pasted text: the first pasted line is
    # sent with what stood before the caret, the last stays with what
    # stood after it.
    ("paste after text: the text before the caret is sent with the first line",
     [("keys", "1" + Keys.ENTER + "7.04,"), ("paste", "7.25,1000\n2\n7.04,7.25,")],
     ["1", "7.04,7.25,1000", "2"], "7.04,7.25,"),
    ("paste before text: the text after the caret stays, after the last line",
     [("keys", ",7.25,1000" + Keys.HOME), ("paste", "1\n7.04")], ["1"], "7.04,7.25,1000"),
    ("paste over a selection in the middle of the line",
     [("keys", "1" + Keys.ENTER + "7.04,9.99,1000" + LEFT * 5 + SELECT_LEFT * 4),
      ("paste", "7.25,1000\n2\n7.04,7.25")],
     ["1", "7.04,7.25,1000", "2"], "7.04,7.25,1000"),
    # The unfinished last line is on the line, unsent, the caret after it.
    ("paste ending in an unfinished line, then more typed",
     [("paste", "1\n7.04,7.25,10"), ("keys", "00")], ["1"], "7.04,7.25,1000"),
    ("paste of no line end into the middle of the line (the browser's own)",
     [("keys", "1" + Keys.ENTER + "7.04,1000" + LEFT * 4), ("paste", "7.25,")], ["1"], "7.04,7.25,1000"),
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
     [("keys", "2" + Keys.ENTER), ("compose", "zhong"), ("enter", 13), ("commit", "中")], ["2"], "中"),
    ("input method: Enter after the composition ended, still the input method's (Safari's order)",
     [("compose", "zhongwen"), ("commit", "中文"), ("enter", 229)], [], "中文"),
]


def check_edits(page_url, reference, driver):
    """The cases an input method takes part in, through Chromium's protocol
    (no other engine's driver composes); the rest run in every engine, in
    engines_test.py."""
    failures = 0
    for name, steps, lines, left in EDIT_CASES:
        if all(kind in ("keys", "paste") for kind, _ in steps):
            continue
        page = Page(driver, page_url)
        for kind, argument in steps:
            if kind == "keys":
                page.keys(argument)
            elif kind == "paste":
                page.paste(argument)
            elif kind == "compose":
                page.compose(argument)
            elif kind == "commit":
                page.commit(argument)
            else:
                page.enter_key(argument)
        expected, _ = console_screen(reference, lines)
        problems = page.screen_problems(expected)
        on_line = page.line.get_attribute("value")
        if on_line != left:
            problems.append("on the line %r, expected %r" % (on_line, left))
        page.keys(Keys.ENTER)
        expected, _ = console_screen(reference, lines + [left])
        problems += ["after Enter: " + problem for problem in page.screen_problems(expected)]
        failures += report(name, problems)
    return failures


def measure_enter_to_answer(page_url, driver, passes):
    """Milliseconds from Enter to the answer on screen (its frame painted)
    once `passes` passes have been typed: the median of 10 lines sent."""
    page = Page(driver, page_url)
    page.paste("".join("1\n7.04,7.25,%d\n" % (1000 + i) for i in range(passes)))
    times = []
    for _ in range(5):
        for text in ("2", "7.04,7.25,1000"):
            times.append(driver.execute_async_script("""
                const [text, done] = arguments;
                const line = document.getElementById('line');
                const transcript = document.getElementById('transcript');
                line.value = text;
                const start = performance.now();
                line.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}));
                const observer = new MutationObserver(() => {
                  if (transcript.getAttribute('aria-busy') === 'false') {
                    observer.disconnect();
                    // Until the frame that shows it has been laid out and painted.
                    requestAnimationFrame(() => setTimeout(() => done(performance.now() - start)));
                  }
                });
                observer.observe(transcript, {attributes: true});
            """, text))
    times.sort()
    return times[len(times) // 2]


def check_policy(driver):
    """The page's Content-Security-Policy: nothing by default, its script by
    hash and WebAssembly compiling, nothing from anywhere else."""
    policy = driver.execute_script(
        "const m = document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]');"
        "return m ? m.content : '';")
    directives = {part.split()[0]: part.split()[1:] for part in policy.split(";") if part.strip()}
    loose = [word for words in directives.values() for word in words
             if word not in ("'none'", "'wasm-unsafe-eval'") and not word.startswith("'sha256-")]
    if directives.get("default-src") != ["'none'"] or loose:
        print("FAIL Content-Security-Policy %r allows %r" % (policy, loose))
        return 1
    print("ok   Content-Security-Policy: %s" % ", ".join(sorted(directives)))
    return 0


def check_no_request_and_no_error(driver, page_url):
    """Every network request of the whole session was the page itself, and
    the browser logged no error."""
    failures = 0
    requests = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            requests.append(message["params"]["request"]["url"])
        elif message["method"] == "Network.webSocketCreated":
            requests.append(message["params"]["url"])
    others = [url for url in requests if url != page_url]
    if others or not requests:
        print("FAIL requests beyond the page: %r (of %d)" % (others[:10], len(requests)))
        failures += 1
    else:
        print("ok   no request but the page itself (%d loads)" % len(requests))
    errors = [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
    if errors:
        print("FAIL browser errors: %r" % errors[:5])
        failures += 1
    else:
        print("ok   no browser error (the Content-Security-Policy let the page run)")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--forbid", action="append", default=[],
                        help="text that must not be in the page (a build path)")
    parser.add_argument("--timed-passes", type=int, default=1000)
    args = parser.parse_args()

    failures = 0
    data = pathlib.Path(args.page).read_bytes()
    found = [text for text in args.forbid if text.encode() in data]
    if len(data) > MAX_PAGE_BYTES or found:
        print("FAIL page of %d bytes (at most %d), holding %r" % (len(data), MAX_PAGE_BYTES, found))
        failures += 1
    else:
        print("ok   page of %d bytes, no build path in it" % len(data))

    os.makedirs(args.work_dir, exist_ok=True)
    page_url = pathlib.Path(args.page).resolve().as_uri()
    driver = start_browser(900, 1000)
    try:
        failures += check_worked_example(page_url, args.reference, driver, args.work_dir)
        failures += check_edits(page_url, args.reference, driver)
        milliseconds = measure_enter_to_answer(page_url, driver, args.timed_passes)
        print("     Enter to answer after %d passes: %.1f ms (median of 10)" % (args.timed_passes, milliseconds))
        failures += check_policy(driver)
        failures += check_no_request_and_no_error(driver, page_url)
    finally:
        driver.quit()
    print("%d failed" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
