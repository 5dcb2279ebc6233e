"""What a screen reader is told during a long paste and after it: the
transcript (a live log) is busy from the paste until the frame that puts
its last older line in, so that a screen reader waits and then reads the
whole, and never says "not busy" with lines still to come; once in, each
line is there to be read once, in order. The busy state in every engine,
batch by batch of the page's changes (probes/watch_busy.js); the text
read out from Chromium's accessibility tree, where its DevTools give it."""

import pytest

from probes import probe
from test_page_counts import passes, pasted

# Some thousands of lines: many chunks, put in over many frames.
PASTED_PASSES = 300


@pytest.mark.part("console")
def test_busy_until_the_last_older_line(browser, page_url, native_program):
    """Busy in every batch of changes but the last, which holds every line."""
    text = passes(PASTED_PASSES)
    # The native screen's length: the page's own, read once it says it is
    # not busy, would be short by whatever a transcript not busy too soon
    # still had to come.
    expected, _ = native_program.screen(text.rstrip("\n").split("\n"))
    final = len(expected)
    browser.open(page_url)
    browser.script(probe("watch_busy"))
    pasted(browser, text)
    browser.wait("return window.busyStates.some(([, length]) => length === arguments[0])",
                 "the transcript never held the whole paste", final)
    states = browser.script("return window.busyStates")
    problems = []
    started = next((index for index, (busy, _) in enumerate(states) if busy == "true"), None)
    if started is None:
        problems.append("the transcript was never busy during the paste")
    else:
        after = states[started:]
        early = [(index, length) for index, (busy, length) in enumerate(after[:-1]) if busy != "true"]
        if early:
            problems.append("not busy with %d of %d characters in (batch %d of %d)"
                            % (early[0][1], final, early[0][0] + 1, len(after)))
        if after[-1] != ["false", final]:
            problems.append("the last batch of changes leaves the transcript %r with %d of %d characters"
                            % (after[-1][0], after[-1][1], final))
        lengths = sorted({length for _, length in after})
        if len(lengths) < 3:
            problems.append("the paste came in %d steps: too few for this check to test its frames" % len(lengths))
    if browser.screen() != expected:
        problems.append("the transcript after the paste is not the native program's screen")
    assert not problems, "\n".join(problems)


@pytest.mark.part("console")
@pytest.mark.devtools("the accessibility tree")
def test_paste_read_once(chromium, page_url, native_program):
    """Once a long paste is in, the log reads out every line of it once, in
    order: the native program's screen, no more and no less (the page's own
    text, doubled too, would agree with a log that reads a line twice)."""
    text = passes(PASTED_PASSES)
    expected, _ = native_program.screen(text.rstrip("\n").split("\n"))
    chromium.open(page_url)
    pasted(chromium, text)
    tree = chromium.accessibility_tree()
    log = tree.of_element("transcript")
    heard = tree.text_under(log) if log else ""
    first = next((i for i, (a, b) in enumerate(zip(heard, expected)) if a != b), min(len(heard), len(expected)))
    assert heard == expected, "the log reads %d characters, the native program's screen %d; first difference at %d" % (
        len(heard), len(expected), first)
