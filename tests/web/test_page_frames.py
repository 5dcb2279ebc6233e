"""What must not grow with the session, counted at two lengths of it, and
the frames an answer takes, counted in frames, not in time: a loaded
machine slows both lengths alike and cannot make a frame's count wrong.

  - An Enter after 1,000 passes and after 5,000 (a market line and a trade
    line, sent by the page's own key handler): the transcript stops being
    busy (all of the answer on screen) in the first frame after the key,
    and the nodes the page adds and removes for it are the same at both
    lengths, as are the nodes outside the transcript (a list kept beside it
    that gains a node a line grows the page for nothing); in Chromium
    again with the CPU slowed 6 times. Where the driver runs a script
    before the page's (host_calls.js), the instantiations, runs and WASI
    calls of each Enter are the same at both lengths too. In
    Chromium (its DevTools' performance metrics), each Enter is one layout
    and one style recalculation, the frame's own, at both lengths.
  - Keys in the form faster than the break-even search ends (each next key
    as soon as the answer lines of the one before are shown): one run a
    key, and the last key's search alone: a search no longer needed makes
    no run.
  - A key in the form after 10 keys and after 500: the same runs and WASI
    calls (where the driver runs a script before the page's).
  - After a key in the form, its answer lines painted before the break-even
    search's first run, and a task between the search's runs.
A cost that differs fails, saying which and by how much."""

import contextlib

import pytest

from probes import probe
from test_page_counts import FORM_RUNS_A_KEY, HOST_CALLS, counts, passes, pasted, since

SHORT, LONG = 1000, 5000
ENTERS = ("1", "7.04,7.25,1000")  # a pass: the market, then a trade


def cpu_rates(browser):
    """The CPU slowdowns the engine's driver can give: 6 times as a slow
    phone, where Chromium's DevTools can slow it."""
    return (1, 6) if "devtools" in browser.abilities else (1,)


# Chromium's counters of the work its renderer did (Performance.getMetrics),
# by the name each cost is reported under. Two are left out, as they change
# at no fixed time: its DOM node count falls when the garbage collector
# frees nodes, and its layout objects when the engine lets go of those of
# chunks far off screen (seen: 5 added by an Enter one run, 2,320 fewer the
# next, on two busy cores).
RENDER_METRICS = {"layouts": "LayoutCount", "style recalculations": "RecalcStyleCount"}
# The costs an Enter has exactly once: the frame that shows its answer lays
# the page out and recalculates its style; a layout forced before it (a
# script that reads a size after a change) lays the transcript out again.
ONCE_AN_ENTER = ("layouts", "style recalculations")


def render_metrics(browser):
    """Chromium's renderer counters now, by RENDER_METRICS' names."""
    found = {metric["name"]: metric["value"] for metric in browser.cdp("Performance.getMetrics")["metrics"]}
    return {cost: found[name] for cost, name in RENDER_METRICS.items()}


@contextlib.contextmanager
def rendering_counted(browser):
    """Chromium's renderer counters kept while inside, where the engine has
    DevTools; yields whether it has."""
    if "devtools" not in browser.abilities:
        yield False
        return
    browser.cdp("Performance.enable")
    try:
        yield True
    finally:
        browser.cdp("Performance.disable")


@contextlib.contextmanager
def counting(browser):
    """Host calls counted in every page opened inside, where the driver can
    run a script before the page's; yields whether it can."""
    if not browser.can_preload:
        yield False
        return
    handle = browser.preload(HOST_CALLS.read_text(encoding="utf-8") + "window.pageCounts = window.hostCalls.start();")
    try:
        yield True
    finally:
        browser.unpreload(handle)


def enter_costs(browser, counted):
    """For each of the two Enters of a pass, at each CPU rate: {cost: n}."""
    found = {}
    with rendering_counted(browser) as rendered:
        for rate in cpu_rates(browser):
            slowed = browser.cpu_slowed(rate) if rate != 1 else contextlib.nullcontext()
            with slowed:
                for text in ENTERS:
                    found[(rate, text)] = enter_cost(browser, text, counted, rendered)
    return found


def enter_cost(browser, text, counted, rendered):
    """One Enter on `text`, and what it cost: {cost: n}."""
    before = counts(browser) if counted else None
    rendering = render_metrics(browser) if rendered else None
    frame, added, removed = browser.script(probe("enter_frames"), text)
    costs = {"frame of the answer": frame, "nodes added": added, "nodes removed": removed}
    if rendered:
        after = render_metrics(browser)
        costs.update({cost: after[cost] - rendering[cost] for cost in RENDER_METRICS})
    if counted:
        made, runs, calls = since(before, counts(browser))
        costs.update({"instantiations": made, "runs": runs, "WASI calls": sum(calls.values())})
    return costs


def test_enter_costs_flat(browser, page_url):
    """An Enter's answer in the frame after its key, its nodes, its calls
    and its layouts the same after 5,000 passes as after 1,000, and so are
    the nodes outside the transcript."""
    with counting(browser) as counted:
        browser.open(page_url)
        pasted(browser, passes(SHORT))
        early = enter_costs(browser, counted)
        outside = [browser.script(probe("nodes_outside_transcript"))]
        pasted(browser, passes(LONG - SHORT - 1, SHORT + 1))
        late = enter_costs(browser, counted)
        outside.append(browser.script(probe("nodes_outside_transcript")))
    problems = []
    if outside[1] != outside[0]:
        problems.append("nodes outside the transcript: %d after %d passes, %d after %d (%+d)"
                        % (outside[0], SHORT, outside[1], LONG, outside[1] - outside[0]))
    for (rate, text), costs in early.items():
        where = "Enter on %r at CPU %dx" % (text, rate)
        if costs["frame of the answer"] != 1:
            problems.append("%s after %d passes: the answer in frame %d after the key, expected the first"
                            % (where, SHORT, costs["frame of the answer"]))
        for cost, value in costs.items():
            grown = late[(rate, text)][cost]
            if grown != value:
                problems.append("%s: %s %d after %d passes, %d after %d (%+d)"
                                % (where, cost, value, SHORT, grown, LONG, grown - value))
        for cost in ONCE_AN_ENTER:
            if costs.get(cost, 1) != 1:
                problems.append("%s after %d passes: %d %s, expected 1 (%+d)"
                                % (where, SHORT, costs[cost], cost, costs[cost] - 1))
        if costs.get("runs", 1) != 1 or costs.get("instantiations", 0) != 0:
            problems.append("%s: %d runs and %d instantiations, expected 1 and 0"
                            % (where, costs["runs"], costs["instantiations"]))
    assert not problems, "\n".join(problems)


@pytest.mark.needs("preload", "the runs counted from the page's start, by a script run before the page's own")
@pytest.mark.parametrize("keys", [1, 8])
def test_form_keys_faster_than_the_search(browser, page_url, keys):
    """Keys in the form faster than the break-even search ends: one run a
    key for its answer lines, and runs for the last key's search alone."""
    with counting(browser):
        browser.load("about:blank")
        browser.load(page_url + "#form")
        answered = "return document.getElementById('break-even').textContent !== ''"
        browser.wait(answered, "the form's first answers did not come")
        before = counts(browser)
        browser.script(probe("form_key_burst"), "buy", ["7.%02d" % (10 + key) for key in range(keys)])
        made, runs, _ = since(before, counts(browser))
    most = keys + FORM_RUNS_A_KEY - 1
    assert (made, runs <= most) == (0, True), (
        "%d keys, each before the search of the one before ended: %d instantiations and %d runs, expected 0 and "
        "%d at most (%d more)" % (keys, made, runs, most, runs - most))


@pytest.mark.parametrize("rate", [1, 6])
def test_form_answers_before_the_search(browser, page_url, rate):
    """After a key in the form, its answer lines are in the page, and a frame
    has been drawn since (so they are painted), before the break-even
    search's first run starts; and between the search's runs the page gets
    a task (a key typed during the search is handled before its next run):
    a message posted as a run starts has come before the next run, where
    the engine runs messages in the order posted (not WebKit)."""
    if rate not in cpu_rates(browser):
        pytest.skip("the CPU slowed: Chromium's DevTools only")
    browser.load("about:blank")
    browser.load(page_url + "#form")
    browser.wait("return document.getElementById('break-even').textContent !== ''",
                 "the form's first answers did not come")
    slowed = browser.cpu_slowed(rate) if rate != 1 else contextlib.nullcontext()
    with slowed:
        runs = browser.script(probe("form_search_runs"), "buy", "7.13")
    problems = []
    if len(runs) < 2:
        problems.append("%d runs: no break-even search seen" % len(runs))
    else:
        search = runs[1]
        if search["answeredIn"] is None or search["frame"] <= search["answeredIn"]:
            problems.append("the search's first run started with the answer lines %s"
                            % ("not in" if search["answeredIn"] is None else "in, but not yet painted"))
        # WebKit runs the messages of different channels in no fixed order:
        # the probe's, posted first, may come after the search's own pause,
        # so there it cannot tell a task between.
        for number, run in enumerate(runs[2:] if browser.name != "webkit" else [], 2):
            if not run["taskBetween"]:
                problems.append("the search's run %d came with no task since the run before" % number)
    assert not problems, "%s (runs: %s)" % ("\n".join(problems), runs)


@pytest.mark.needs("preload", "the calls counted from the page's start, by a script run before the page's own")
def test_form_key_costs_flat(browser, page_url):
    """A key in the form costs the same runs and WASI calls after 500 keys
    as after 10: the form's program, kept waiting between keys, is asked
    each trade on its own. Two buy prices in turn, so that after the first
    of each the break-even price is remembered and a key is its one run."""
    prices = ["7.21", "7.22"]
    with counting(browser):
        browser.load("about:blank")
        browser.load(page_url + "#form")
        browser.wait("return document.getElementById('break-even').textContent !== ''",
                     "the form's first answers did not come")
        found = {}
        typed = 0
        for keys in (10, 500):
            browser.script(probe("form_keys_in_turn"), "buy", [prices[(typed + i) % 2] for i in range(keys - typed)])
            typed = keys
            before = counts(browser)
            browser.script(probe("form_keys_in_turn"), "buy", [prices[typed % 2]])
            typed += 1
            made, runs, calls = since(before, counts(browser))
            found[keys] = {"instantiations": made, "runs": runs, "WASI calls": sum(calls.values())}
    problems = ["%s: %d a key after 10 keys, %d after 500 (%+d)" % (cost, found[10][cost], found[500][cost],
                                                                    found[500][cost] - found[10][cost])
                for cost in found[10] if found[500][cost] != found[10][cost]]
    if found[10]["runs"] != 1:
        problems.append("a key whose break-even is remembered: %d runs, expected 1" % found[10]["runs"])
    assert not problems, "\n".join(problems)
