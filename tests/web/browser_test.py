#!/usr/bin/python3
"""The page tradecalc.html in headless Chromium, opened from disk and typed
into through WebDriver as a person types, against the native program.

The screen must be exactly what a GBK console shows for the same bytes: the
native program's output when it waits after each line (native_wait.py),
with each line echoed where it was typed. Checked for the worked example,
junk lines, market numbers other than 1 and 2, answers typed ahead on one
line, full-width commas, editing with backspace, characters GBK lacks, the
end of input by Ctrl-D and Ctrl-Z (and starting again after it), and a few
hundred generated passes pasted at once. No request may leave the page, the
browser may report no error (a Content-Security-Policy violation among
them), and the policy may allow nothing but the page's own hashed script and
style and WebAssembly. Keeps
screenshots of the worked example (wide and 360 px) in --work-dir, and
prints the time from Enter to the answer after 1,000 passes.

Runs with Debian's /usr/bin/python3 (package python3-selenium), chromium
and chromium-driver.

    browser_test.py --page tradecalc.html --reference NATIVE_PROGRAM --work-dir DIR
                    [--forbid TEXT ...]
"""

import argparse
import json
import os
import pathlib
import random
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "cross"))
import generate_trades  # noqa: E402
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

def start_browser(width, height):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                     "--window-size=%d,%d" % (width, height)):
        options.add_argument(argument)
    # Every network event and every console message, read back at the end.
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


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

    def type(self, keys):
        self.line.send_keys(keys)
        self.settle()

    def paste(self, text):
        """A paste into the line, as the clipboard delivers it."""
        self.driver.execute_script("""
            const data = new DataTransfer();
            data.setData('text/plain', arguments[0]);
            document.getElementById('line').dispatchEvent(
                new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
        """, text)
        self.settle()


# ---- What a console shows ----------------------------------------------------------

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


def check_typed(page_url, reference, driver):
    failures = 0
    for name, lines, ending in TYPED_CASES:
        page = Page(driver, page_url)
        for line in lines:
            page.type(line + Keys.ENTER)
        if ending is not None:
            page.type(ending[0] + ending[1])
        expected, status = console_screen(reference, lines, ending[0] if ending else None)
        actual = page.screen()
        problems = []
        if actual != expected:
            problems.append("screen:\n%s\nexpected:\n%s" % (actual, expected))
        if ending is not None:
            note = driver.find_element(By.ID, "status").text
            if "(exit status %d)" % status not in note or page.line.is_enabled():
                problems.append("after the end of input: status note %r, line enabled %s"
                                % (note, page.line.is_enabled()))
        if ending is not None:
            # Start again: a fresh run, nothing of the old input left.
            driver.find_element(By.ID, "restart").click()
            page.settle()
            first = output_when_waiting(reference, b"").decode("gbk")
            if page.screen() != first or not page.line.is_enabled():
                problems.append("after start again: screen %r, line enabled %s"
                                % (page.screen(), page.line.is_enabled()))
        if problems:
            failures += 1
            print("FAIL %s\n%s" % (name, "\n".join(problems)))
        else:
            print("ok   %s" % name)
    return failures


def check_first_prompt_and_editing(page_url, reference, driver):
    """The first prompt before any key; backspace edits the line."""
    failures = 0
    page = Page(driver, page_url)
    first = output_when_waiting(reference, b"").decode("gbk")
    if page.screen() != first or not first.endswith(": "):
        print("FAIL first prompt: %r, expected %r" % (page.screen(), first))
        failures += 1
    else:
        print("ok   the first prompt is on screen before any key")
    page.type("3" + Keys.BACKSPACE + "1" + Keys.ENTER + "7.05" + Keys.BACKSPACE + "4,7.25,1000" + Keys.ENTER)
    expected, _ = console_screen(reference, ["1", "7.04,7.25,1000"])
    if page.screen() != expected:
        print("FAIL backspace: screen\n%s\nexpected\n%s" % (page.screen(), expected))
        failures += 1
    else:
        print("ok   backspace edits the line before Enter sends it")
    return failures


def check_worked_example(page_url, driver, work_dir):
    """The three figures on screen; screenshots wide and on a 360 px phone
    (the browser's device emulation: a mobile viewport, touch)."""
    failures = 0
    for width, height, phone, name in ((900, 700, False, "worked-example.png"),
                                       (360, 740, True, "worked-example-360.png")):
        if phone:
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": 2, "mobile": True})
            driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True})
        else:
            driver.set_window_size(width, height)
        page = Page(driver, page_url)
        page.type("1" + Keys.ENTER)
        page.type("7.04,7.25,1000" + Keys.ENTER)
        screen = page.screen()
        figures = ["买入投入资金7072.679961\n", "卖出获得资金7216.375000\n", "利润是143.695039\n"]
        missing = [figure for figure in figures if figure not in screen]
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
        if missing or overflow or inner_width != width or rule_lines != 1:
            print("FAIL worked example at %d px: missing %r, window %d px wide, wider than it: %s, "
                  "the 36-character rule on %d lines" % (width, missing, inner_width, overflow, rule_lines))
            failures += 1
        else:
            print("ok   worked example at %d px: 7072.679961, 7216.375000, 143.695039" % width)
        driver.save_screenshot(os.path.join(work_dir, name))
        print("     screenshot %s" % os.path.join(work_dir, name))
        if phone:
            driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
            driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    driver.set_window_size(900, 1000)
    return failures


def generated_lines(passes, seed):
    """`passes` passes of the cross-target dialogue's kinds, as typed lines."""
    rng = random.Random(seed)
    text = "".join(generate_trades.market_answer(rng) + generate_trades.trade_line(rng)
                   for _ in range(passes))
    return text.split("\n")[:-1]


def check_generated(page_url, reference, driver, passes, seed):
    """A few hundred passes pasted at once: type-ahead, a line at a time."""
    lines = generated_lines(passes, seed)
    page = Page(driver, page_url)
    page.paste("\n".join(lines) + "\n")
    page.type(CTRL_D)
    expected, status = console_screen(reference, lines, "")
    if page.screen() != expected:
        at = next((i for i, (a, b) in enumerate(zip(page.screen(), expected)) if a != b),
                  min(len(page.screen()), len(expected)))
        print("FAIL %d generated passes: screen differs at character %d\n%r\nexpected\n%r"
              % (passes, at, page.screen()[max(0, at - 200):at + 200], expected[max(0, at - 200):at + 200]))
        return 1
    print("ok   %d generated passes (%d lines) pasted, then Ctrl-D: the native screen" % (passes, len(lines)))
    return 0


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
    parser.add_argument("--passes", type=int, default=300)
    parser.add_argument("--timed-passes", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=20261213)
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
        failures += check_first_prompt_and_editing(page_url, args.reference, driver)
        failures += check_worked_example(page_url, driver, args.work_dir)
        failures += check_typed(page_url, args.reference, driver)
        failures += check_generated(page_url, args.reference, driver, args.passes, args.seed)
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
