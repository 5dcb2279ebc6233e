"""Keys typed while the program starts, the start held at the run gate (as
on a phone on which the module compiles and the program starts slowly):

  - the console: the line is shut until the first prompt is on screen (it
    opens with the prompt shown and the page ready), and a line typed
    meanwhile never reaches the program: the screen is then the native
    program's first prompt alone; the transcript is busy meanwhile. At the page's
    start (where the driver runs a script before the page's own) and at
    start again (in every engine).
  - the form: a field changed while the program starts never leaves an
    answer beside inputs it does not belong to, and the answers shown once
    the program is ready are those of the fields as they stand; the runs
    let go one at a time, a frame drawn after each. At the page's start
    (where the driver runs a script before the page's own) and, in every
    engine, with the form's runs held once it has started.
A held start is released by the test, never waited out."""

import contextlib

import pytest

from keys import ENTER
from probes import probe
from test_form import stale_problems

NEEDS_PRELOAD = pytest.mark.needs("preload", "the page's start held by a script run before the page's own")


@contextlib.contextmanager
def held_start(browser):
    """Every page opened inside starts with its runs held (probes/held_start.js)."""
    handle = browser.preload(probe("held_start"))
    try:
        yield
    finally:
        browser.unpreload(handle)


def start_held_at_load(browser, page_url):
    with held_start(browser):
        browser.load("about:blank")
        browser.load(page_url)
        browser.wait("return document.readyState === 'complete' && window.heldRuns() > 0",
                     "the page's start was not held at the run gate")


def start_again_held(browser, page_url):
    browser.open(page_url)
    browser.script("document.getElementById('end').click()")
    browser.wait("return !document.getElementById('restart').hidden", "the input did not end")
    browser.script(probe("hold_runs"))
    browser.script("document.getElementById('restart').click()")
    browser.wait("return window.heldRuns.length > 0", "start again was not held at the run gate")


@pytest.mark.parametrize("start", [pytest.param(start_held_at_load, marks=NEEDS_PRELOAD, id="page's start"),
                                   pytest.param(start_again_held, id="start again")])
def test_console_line_shut_while_starting(browser, page_url, native_program, start):
    """The line shut, the page not ready and the transcript busy while the
    program starts (at start again too, where the ended dialogue left them
    open, ready and not busy), the line open once its prompt shows, and
    nothing sent meanwhile reaching the program."""
    start(browser, page_url)
    shut = browser.script("const line = document.getElementById('line');"
                          "return [line.disabled, document.body.dataset.ready === 'true',"
                          " document.getElementById('transcript').getAttribute('aria-busy')]")
    assert shut == [True, False, "true"], \
        "while the program starts, the line disabled %r, the page ready %r, the transcript busy %r" % tuple(shut)
    problems = []
    browser.script(probe("line_opens"))
    browser.keys("1" + ENTER)
    browser.script("window.releaseRuns()")
    opened = browser.wait("return window.lineOpened", "the line did not open once the program started")
    browser.settle()
    if opened != [native_program.first_prompt, True]:
        problems.append("the line opened with %r on screen, ready %r; expected the first prompt alone, ready"
                        % tuple(opened))
    screen = browser.screen()
    if screen != native_program.first_prompt:
        problems.append("a line sent while the program started reached it: the screen is %r" % screen[-200:])
    assert not problems, "\n".join(problems)


def form_held_at_load(browser, page_url):
    with held_start(browser):
        browser.load("about:blank")
        browser.load(page_url + "#form")
        browser.wait("return document.readyState === 'complete' && window.heldRuns() > 0",
                     "the form's start was not held at the run gate")


def form_held_once_started(browser, page_url):
    """The form's first answers shown, then its runs held as held_start.js
    holds them from the page's start: the hooks given to it again."""
    browser.load("about:blank")
    browser.load(page_url + "#form")
    browser.wait("return document.getElementById('break-even').textContent !== ''",
                 "the form's first answers did not come")
    browser.script("const given = window.tradecalcTestHooks;" + probe("held_start")
                   + "window.tradecalcTestHooks = given;")


@pytest.mark.parametrize("start", [pytest.param(form_held_at_load, marks=NEEDS_PRELOAD, id="page's start"),
                                   pytest.param(form_held_once_started, id="once started")])
def test_form_changed_while_starting(browser, page_url, native_program, start):
    """A field changed while the program starts (or while the form's runs
    are held once it has): no answer ever shown beside inputs it does not
    belong to, and the answers once ready the fields'."""
    start(browser, page_url)
    browser.script(probe("watch_answers"))
    browser.set_field("buy", "7.13")
    browser.set_field("shares", "300")
    # A run at a time, a frame drawn after each, as on a slow phone: each
    # run's answers are on screen on their own for a while.
    while browser.wait("return window.heldRuns() > 0 ? 'held' : "
                       "document.getElementById('answers').getAttribute('aria-busy') === 'false' && 'settled'",
                       "the form neither held a run nor settled") == "held":
        browser.script("window.releaseRun()")
        browser.after_frames()
    browser.script("window.releaseRuns()")
    state = browser.form_settle()
    problems = stale_problems(native_program, browser.script("return window.shownAnswers"))
    expected = native_program.answers([(state["market"], *state["fields"])])[0]
    if state["fields"][0] != "7.13" or state["fields"][2] != "300" or state["result"] != expected:
        problems.append("once ready, the form shows %r for %r, the native program's %r"
                        % (state["result"], state["fields"], expected))
    assert not problems, "\n".join(problems)
