"""What the page asks of the program, counted, not timed: counts that hold
on a loaded machine, where times do not. Every instantiation of the module,
every call the program makes to the page's WASI functions and every run (a
call to its _start, which resumes it where it waits) is counted by
host_calls.js (which the benchmark shares), wrapping WebAssembly's own
functions before the page's script runs.

  - Starting (and starting again): one instantiation, one run.
  - A paste of 1,000 passes: one run, 2 reads a pass (a line a read: what
    the screen shows after each line's echo depends on it) and 4 host calls
    a pass at most.
  - An Enter: no instantiation, one run, and the same host calls after 10
    passes as after 1,000 (3: the read resumed, the write, the next read):
    the cost of an Enter does not grow with the dialogue.
  - A key in the form: no instantiation, and at most 4 runs (its answer and
    the break-even search's three).
"""

import pathlib

import pytest

from probes import probe

PASSES = 1000
# The form's limit: one run for its three lines, and three for the
# break-even search, which narrows ten million cents by 216 prices a run.
FORM_RUNS_A_KEY = 4
HOST_CALLS = pathlib.Path(__file__).resolve().parent / "host_calls.js"

pytestmark = [pytest.mark.part("counts"),
              pytest.mark.needs("preload", "a script run before the page's own, in every page opened")]


@pytest.fixture
def counted(browser):
    """The browser, counting from the start of every page opened after, in
    window.pageCounts, until the test ends."""
    handle = browser.preload(HOST_CALLS.read_text(encoding="utf-8")
                              + "window.pageCounts = window.hostCalls.start();")
    yield browser
    browser.unpreload(handle)


def counts(browser):
    """A copy of the counts so far: (instantiations, runs, {call: n})."""
    return browser.script("""
        const c = window.pageCounts;
        return [c.instantiations, c.exports._start || 0, Object.assign({}, c.calls)];""")


def since(before, after):
    calls = {name: after[2].get(name, 0) - before[2].get(name, 0) for name in after[2]}
    return after[0] - before[0], after[1] - before[1], calls


def passes(count, first=0):
    return "".join("%d\n7.%02d,7.25,%d\n" % (1 + i % 2, i % 100, 100 * (1 + i % 50))
                   for i in range(first, first + count))


def enter_calls(browser):
    """(instantiations, runs, host calls) of each of two Enters, sent by the
    page's own key handler: a market and a trade line."""
    found = []
    for text in ("1", "7.04,7.25,1000"):
        before = counts(browser)
        browser.script(probe("send_line"), text)
        browser.settle()
        made, runs, calls = since(before, counts(browser))
        found.append((made, runs, sum(calls.values())))
    return found


def pasted(browser, text):
    """`text` pasted on the line through the system clipboard (Firefox
    takes no text from a paste event a script makes), and its output
    waited for: the transcript's last echo is the text's last line."""
    browser.paste(text)
    last = text.rstrip("\n").split("\n")[-1] + "\n"
    browser.wait("const echoes = document.getElementById('transcript').getElementsByClassName('echo');"
                 "return echoes.length > 0 && echoes[echoes.length - 1].textContent === arguments[0]",
                 "the paste's last line was not echoed", last)
    browser.settle()


def test_console_counts(counted, page_url):
    """One instantiation a start, one run an Enter, its cost the same however
    long the dialogue."""
    counted.open(page_url)
    problems = []
    # The form, opened with the page, asks the program too: its own one.
    made, runs, _ = counts(counted)
    if made != 2:
        problems.append("at the start: %d instantiations, expected 2 (the console's and the form's)" % made)
    pasted(counted, passes(10))
    early = enter_calls(counted)
    before = counts(counted)
    pasted(counted, passes(PASSES, 10))
    made, runs, calls = since(before, counts(counted))
    if (made, runs) != (0, 1):
        problems.append("a paste of %d passes: %d instantiations and %d runs, expected 0 and 1" % (PASSES, made, runs))
    # Beyond a read a line: the last read, which finds nothing and waits.
    reads = (calls.get("fd_read", 0) - 1) / PASSES
    if reads != 2:
        problems.append("a paste: %.3f reads a pass, expected 2 (a line a read)" % reads)
    per_pass = (sum(calls.values()) - 1) / PASSES
    if per_pass > 4:
        problems.append("a paste: %.3f host calls a pass (%s), expected 4 at most" % (per_pass, calls))
    late = enter_calls(counted)
    for (made, runs, total), (_, _, early_total), line in zip(late, early, ("market", "trade")):
        if (made, runs) != (0, 1):
            problems.append("Enter on a %s line: %d instantiations and %d runs, expected 0 and 1" % (line, made, runs))
        if total != early_total or total > 3:
            problems.append("Enter on a %s line: %d host calls after %d passes, %d after 10; expected the same, "
                            "3 at most" % (line, total, PASSES + 10, early_total))
    before = counts(counted)
    counted.script("document.getElementById('end').click()")
    counted.wait("return !document.getElementById('restart').hidden", "the input did not end")
    counted.script("document.getElementById('restart').click()")
    counted.wait("return !document.getElementById('line').disabled", "start again did not open the line")
    made, runs, _ = since(before, counts(counted))
    if (made, runs) != (1, 2):
        problems.append("the end of input, then start again: %d instantiations and %d runs, expected 1 and 2 "
                        "(the end, then the new first prompt)" % (made, runs))
    assert not problems, "\n".join(problems)


def test_form_counts(counted, page_url):
    """No instantiation a key in the form, 4 runs at most."""
    counted.load("about:blank")  # a fresh page: the same address with "#form" only moves within it
    counted.load(page_url + "#form")
    answered = "return document.getElementById('break-even').textContent !== ''"
    counted.wait(answered, "the form's first answers did not come")
    problems = []
    for key in range(10):
        before = counts(counted)
        counted.set_field("buy", "7.0%d" % key)
        counted.wait(answered, "the answers for 7.0%d did not come" % key)
        made, runs, _ = since(before, counts(counted))
        if made != 0 or runs > FORM_RUNS_A_KEY:
            problems.append("buy price 7.0%d: %d instantiations and %d runs, expected 0 and %d at most"
                            % (key, made, runs, FORM_RUNS_A_KEY))
    assert not problems, "\n".join(problems)
