#!/usr/bin/python3
"""What the page asks of the program, counted, not timed, in headless
Chromium: counts that hold on a loaded machine, where times do not. Every
instantiation of the module, every call the program makes to the page's WASI
functions and every run (a call to its _start, which resumes it where it
waits) is counted by host_calls.js, which wraps WebAssembly's own functions
before the page's script runs.

  - Starting (and starting again): one instantiation, one run.
  - A paste of 1,000 passes: one run, 2 reads a pass (a line a read: what
    the screen shows after each line's echo depends on it) and 4 host calls
    a pass at most.
  - An Enter: no instantiation, one run, and the same host calls after 10
    passes as after 1,000 (3: the read resumed, the write, the next read):
    the cost of an Enter does not grow with the dialogue.
  - A key in the form: no instantiation, and at most 4 runs (its answer and
    the break-even search's three).

    page_counts_test.py --page tradecalc.html
"""

import argparse
import os
import sys

from selenium.webdriver.support.ui import WebDriverWait

here = os.path.dirname(os.path.abspath(__file__))
from browser_test import WAIT_SECONDS, report, start_browser  # noqa: E402

PASSES = 1000
# The form's limit: one run for its three lines, and three for the
# break-even search, which narrows ten million cents by 216 prices a run.
FORM_RUNS_A_KEY = 4

# Before the page's script: counting from its start, in window.pageCounts.
COUNT_FROM_START = "window.pageCounts = window.hostCalls.start();"


def counts(driver):
    """A copy of the counts so far: (instantiations, runs, {call: n})."""
    return driver.execute_script("""
        const c = window.pageCounts;
        return [c.instantiations, c.exports._start || 0, Object.assign({}, c.calls)];""")


def since(before, after):
    calls = {name: after[2].get(name, 0) - before[2].get(name, 0) for name in after[2]}
    return after[0] - before[0], after[1] - before[1], calls


def settle(driver):
    WebDriverWait(driver, WAIT_SECONDS).until(
        lambda d: d.execute_script("return document.getElementById('transcript').getAttribute('aria-busy') === 'false'"))


def send(driver, text):
    """`text` typed on the console's line and sent with Enter, its answer on screen."""
    driver.execute_script("""
        const line = document.getElementById('line');
        line.value = arguments[0];
        line.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));""", text)
    settle(driver)


def paste(driver, text):
    driver.execute_script("""
        const data = new DataTransfer();
        data.setData('text/plain', arguments[0]);
        document.getElementById('line').dispatchEvent(
          new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));""", text)
    settle(driver)


def passes(count, first=0):
    return "".join("%d\n7.%02d,7.25,%d\n" % (1 + i % 2, i % 100, 100 * (1 + i % 50))
                   for i in range(first, first + count))


def enter_calls(driver):
    """(instantiations, runs, host calls) of each of two Enters: a market and a trade line."""
    found = []
    for text in ("1", "7.04,7.25,1000"):
        before = counts(driver)
        send(driver, text)
        made, runs, calls = since(before, counts(driver))
        found.append((made, runs, sum(calls.values())))
    return found


def check_console(driver, url):
    problems = []
    driver.get(url)
    WebDriverWait(driver, WAIT_SECONDS).until(lambda d: d.execute_script("return document.body.dataset.ready"))
    settle(driver)
    # The form, opened with the page, asks the program too: its own one.
    made, runs, _ = counts(driver)
    if made != 2:
        problems.append("at the start: %d instantiations, expected 2 (the console's and the form's)" % made)

    paste(driver, passes(10))
    early = enter_calls(driver)
    before = counts(driver)
    paste(driver, passes(PASSES, 10))
    made, runs, calls = since(before, counts(driver))
    if (made, runs) != (0, 1):
        problems.append("a paste of %d passes: %d instantiations and %d runs, expected 0 and 1"
                        % (PASSES, made, runs))
    # Beyond a read a line: the last read, which finds nothing and waits.
    reads = (calls.get("fd_read", 0) - 1) / PASSES
    if reads != 2:
        problems.append("a paste: %.3f reads a pass, expected 2 (a line a read)" % reads)
    per_pass = (sum(calls.values()) - 1) / PASSES
    if per_pass > 4:
        problems.append("a paste: %.3f host calls a pass (%s), expected 4 at most" % (per_pass, calls))

    late = enter_calls(driver)
    for (made, runs, total), (_, _, early_total), line in zip(late, early, ("market", "trade")):
        if (made, runs) != (0, 1):
            problems.append("Enter on a %s line: %d instantiations and %d runs, expected 0 and 1"
                            % (line, made, runs))
        if total != early_total or total > 3:
            problems.append("Enter on a %s line: %d host calls after %d passes, %d after 10; "
                            "expected the same, 3 at most" % (line, total, PASSES + 10, early_total))

    before = counts(driver)
    driver.execute_script("document.getElementById('end').click()")
    WebDriverWait(driver, WAIT_SECONDS).until(
        lambda d: d.execute_script("return !document.getElementById('restart').hidden"))
    driver.execute_script("document.getElementById('restart').click()")
    WebDriverWait(driver, WAIT_SECONDS).until(
        lambda d: d.execute_script("return !document.getElementById('line').disabled"))
    made, runs, _ = since(before, counts(driver))
    if (made, runs) != (1, 2):
        problems.append("the end of input, then start again: %d instantiations and %d runs, "
                        "expected 1 and 2 (the end, then the new first prompt)" % (made, runs))
    return report("the console: one instantiation a start, one run an Enter, its cost the same "
                  "however long the dialogue", problems)


def check_form(driver, url):
    problems = []
    driver.get(url + "#form")
    answered = "return document.getElementById('break-even').textContent !== ''"
    WebDriverWait(driver, WAIT_SECONDS).until(lambda d: d.execute_script(answered))
    for key in range(10):
        before = counts(driver)
        driver.execute_script("""
            const buy = document.getElementById('buy');
            buy.value = arguments[0];
            buy.dispatchEvent(new InputEvent('input', {bubbles: true, inputType: 'insertText'}));""",
                              "7.0%d" % key)
        WebDriverWait(driver, WAIT_SECONDS).until(lambda d: d.execute_script(answered))
        made, runs, _ = since(before, counts(driver))
        if made != 0 or runs > FORM_RUNS_A_KEY:
            problems.append("buy price 7.0%d: %d instantiations and %d runs, expected 0 and %d at most"
                            % (key, made, runs, FORM_RUNS_A_KEY))
    return report("the form: no instantiation a key, %d runs at most" % FORM_RUNS_A_KEY, problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    args = parser.parse_args()
    with open(os.path.join(here, "host_calls.js"), encoding="utf-8") as source:
        counting = source.read()
    driver = start_browser(1000, 800)
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": counting + COUNT_FROM_START})
        url = "file://" + os.path.abspath(args.page)
        failures = check_console(driver, url) + check_form(driver, url)
    finally:
        driver.quit()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
