"""The keyboard alone: Tab and Shift-Tab round every control a person can
use, in reading order and back, each in view and uncovered with the
focus, and the page unchanged by the focus moving."""

from keys import SHIFT_TAB, TAB
from probes import probe


def tab_round(browser, key, start, controls, hidden):
    """The controls `key` (Tab, or Shift-Tab) puts the focus on, from
    `start`, until it comes back to `start` or has gone round twice over;
    those among them hidden when they have the focus are added to `hidden`."""
    visited = []
    for _ in range(2 * len(controls) + 3):
        browser.keys(key)
        focused, covered = browser.script(probe("focused_control"))
        if focused is not None:
            visited.append(focused)
        if covered:
            hidden.add(focused)
        if focused == start:
            break
    return visited


def keyboard_problems(browser, when):
    """How Tab and Shift-Tab, from the control with the focus, fail to go
    round every control in reading order and back where they began, each
    in view and uncovered, changing nothing (probes/page_state.js)."""
    controls = browser.script(probe("controls"))
    start = browser.script("return document.activeElement.id")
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
    state = browser.script(probe("page_state"))
    at = ids.index(start)
    forward = ids[at + 1:] + ids[:at + 1]
    hidden = set()
    for key, expected in ((TAB, forward), (SHIFT_TAB, list(reversed(ids[:at])) + list(reversed(ids[at:])))):
        visited = tab_round(browser, key, start, controls, hidden)
        if visited != expected:
            problems.append("%s: %s from %s goes to %s; expected %s, back to %s"
                            % (when, "Tab" if key == TAB else "Shift-Tab", start, visited, expected, start))
    if hidden:
        problems.append("%s: with the focus, %s out of view or covered" % (when, ", ".join(sorted(hidden))))
    if browser.script(probe("page_state")) != state:
        problems.append("%s: moving the focus changed the page" % when)
    return problems
