"""The form view as a person meets it: its looks (text size, languages,
targets, the phone's keyboards), its fields named, the focus after every
action, its answers said once typing pauses, axe-core, forced colours and
the colour schemes, motion, the keyboard alone across both views, text
spacing and reflow, targets. Each needs what only Chromium's DevTools
protocol gives a test: emulation, touch, screenshots of a box, the
accessibility tree.
"""

import re
import time

import pytest

import ax_tree
import browsers
import drawn
from announcements import said_once_settled
from ax_tree import ax_property
from facts import CANNOT_RUN, FIELDS, FORM_EXAMPLE, LARGE_TEXT, TARGET_PX, WORKED_EXAMPLE
from form_rules import ANNOUNCE_PAUSE_MS
from keys import BACKSPACE, CONTROL, END, ENTER, LEFT, RIGHT, SHIFT_TAB, TAB
from probes import probe
from tabbing import keyboard_problems

pytestmark = pytest.mark.part("form")

PHONE_AND_WIDE = [(900, 1000, False), (360, 740, True)]


@pytest.mark.devtools("device emulation, screenshots of a box")
@pytest.mark.wcag("1.3.4", "1.4.10", "2.5.8", "3.1.1", "3.1.2", view="form")
@pytest.mark.parametrize("width, height, phone", PHONE_AND_WIDE, ids=["900 px", "360 px phone"])
def test_form_looks(chromium, page_url, width, height, phone):
    """Text 16 px at least, every Latin word marked English and no Chinese
    marked so, targets 44 px at least, the phone keyboards (inputmode), no
    autocomplete, nothing wider than the screen."""
    with chromium.viewport(width, height, phone):
        chromium.open_form(page_url)
        problems = chromium.script(probe("look"))
    assert not problems, "\n".join(problems)


@pytest.mark.devtools("the accessibility tree")
@pytest.mark.wcag("1.3.1", "2.4.6", "3.3.2", "4.1.2", "4.1.3", view="form")
def test_form_fields_named(chromium, page_url):
    """Every field named by its label for a screen reader; the answers' region polite."""
    chromium.open_form(page_url)
    tree = chromium.accessibility_tree()
    problems = []
    labels = (("buy", "买入价 (buy price)"), ("sell", "卖出价 (sell price)"), ("shares", "股数 (shares)"))
    for field, label in labels:
        if ax_tree.name(tree.of_element(field)).strip() != label:
            problems.append("the %s field is named %r" % (field, ax_tree.name(tree.of_element(field))))
    live = tree.of_element("announce")
    if ax_property(live, "live") != "polite":
        problems.append("the answers' region is live=%r, not polite" % ax_property(live, "live"))
    assert not problems, "\n".join(problems)


@pytest.mark.wcag("2.1.1", "2.4.3", "3.2.2", view="form")
def test_form_focus_after_each_action(browser, page_url, example_answers):
    """The focus after each action, and each action's effect: a market
    chosen by click and by arrow keys, Tab to the buy price, Enter moving
    to the next field and submitting nothing, a click on a field."""
    browser.open_form(page_url)
    problems = []
    browser.press("market-2")
    state = browser.form_settle()
    if state["focus"] != "market-2" or state["market"] != "2":
        problems.append("a click on Shenzhen: market %s, the focus on %r" % (state["market"], state["focus"]))
    browser.keys(LEFT)
    state = browser.form_settle()
    if state["focus"] != "market-1" or state["market"] != "1":
        problems.append("the left arrow: market %s, the focus on %r" % (state["market"], state["focus"]))
    if state["result"] != example_answers:
        problems.append("back on Shanghai the answer is %r" % state["result"])
    browser.keys(TAB)
    if browser.focused() != "buy":
        problems.append("Tab from the market: the focus on %r, not the buy price" % browser.focused())
    browser.keys(ENTER)
    if browser.focused() != "sell":
        problems.append("Enter in the buy price: the focus on %r, not the sell price" % browser.focused())
    browser.keys(ENTER + ENTER)
    if browser.focused() != "shares" or browser.script("return location.hash") != "#form":
        problems.append("Enter in the share count: the focus on %r, the address %r"
                        % (browser.focused(), browser.script("return location.href")))
    browser.press("sell")
    if browser.focused() != "sell":
        problems.append("a click on the sell price: the focus on %r" % browser.focused())
    assert not problems, "\n".join(problems)


@pytest.mark.wcag("3.3.1", "4.1.3", view="form")
def test_form_said_once_typing_pauses(browser, page_url):
    """The answers said once typing pauses, not at each key (keys 150 ms
    apart, then a pause), and saying what is shown; a refusal said too."""
    # Opened, the form says nothing (its first answers come untyped), so
    # the watch starts at once.
    browser.open_form(page_url)
    browser.script(probe("watch_announcer"))
    browser.press("sell")
    browser.script("document.getElementById('sell').select()")
    for key in "7.31":
        browser.keys(key)
        time.sleep(0.15)  # a person's pace between keys, shorter than the pause: the rhythm under test
    said_once_settled(browser)
    announced, typed_at = browser.script("return [window.announced, window.lastInput]")
    state = browser.form_state()
    problems = []
    if len(announced) != 1:
        problems.append("said %d times while typing 7.31 and pausing: %r" % (len(announced), announced))
    elif announced[0][0] < typed_at + ANNOUNCE_PAUSE_MS - 200:
        problems.append("said %.0f ms after the last key, before the pause" % (announced[0][0] - typed_at))
    elif re.sub(r"\s", "", state["result"] + state["breakEven"]) != re.sub(r"\s", "", announced[0][1]):
        problems.append("said %r, shown %r %r" % (announced[0][1], state["result"], state["breakEven"]))
    browser.script(probe("watch_announcer"))
    browser.keys(",")
    said_once_settled(browser)
    announced = browser.script("return window.announced")
    if len(announced) != 1 or "逗号" not in announced[-1][1]:
        problems.append("a comma typed: said %r, not the message" % announced)
    assert not problems, "\n".join(problems)


def axe_problems(results):
    """axe-core's violations, and its rules that did not run."""
    if "error" in results:
        return [results["error"]]
    problems = ["%s (%s): %s; %s" % (violation["id"], violation["impact"], violation["help"],
                                     "; ".join(violation["nodes"][:3])) for violation in results["violations"]]
    not_run = sorted(set(results["rules"]) - set(results["ran"]))
    if not_run:
        problems.append("rules not run: " + ", ".join(not_run))
    return problems


@pytest.mark.devtools("axe-core run past the page's policy, device emulation")
@pytest.mark.wcag("1.4.3", view="form")
@pytest.mark.parametrize("width, height, phone", PHONE_AND_WIDE, ids=["900 px", "360 px phone"])
def test_form_axe(chromium, page_url, axe_source, width, height, phone):
    """axe-core, every rule, on the form with a message beside a field."""
    with chromium.viewport(width, height, phone):
        chromium.open_form(page_url)
        chromium.type_trade("2", "7.04", "7,25", "1000", phone=phone)
        problems = axe_problems(chromium.run_axe(axe_source))
    assert not problems, "\n".join(problems)


# The form view's controls, in the page's order: the switch, the market's
# two choices, the three fields.
FORM_CONTROLS = ("show-console", "show-form", "market-1", "market-2") + FIELDS
# A radio choice's mark: at least this many CSS px² change at 3:1 when it is
# chosen or left (a dot of 5 × 5 px).
MARK_PX2 = 20


def form_look_problems(chromium, when):
    """How the form, as drawn, fails to show each field's edge at 3:1, the
    focus ring on each control, which market is chosen, and a refused
    field's message."""
    problems = []
    chromium.script("document.activeElement.blur()")
    for field in FIELDS:
        problems += drawn.edge_problems(chromium, field, ("top", "bottom", "left", "right"), field + " field", when)
    for control in FORM_CONTROLS:
        chromium.script("document.getElementById(arguments[0]).focus()", control)
        problems += drawn.ring_problems(chromium, control, when + ":")[0]
    # Shenzhen chosen by the arrow key, the marks seen before and after with
    # the focus elsewhere.
    boxes = {choice: chromium.script(probe("choice_box"), choice) for choice in ("market-1", "market-2")}
    chromium.script("document.activeElement.blur()")
    before = {choice: chromium.shot(box, 0) for choice, box in boxes.items()}
    chromium.script("document.getElementById('market-1').focus()")
    chromium.keys(RIGHT)
    chromium.form_settle()
    chromium.script("document.activeElement.blur()")
    for choice, box in boxes.items():
        (old, scale), (new, _) = before[choice], chromium.shot(box, 0)
        area = drawn.changed_area(old, new, scale, 3)
        if area < MARK_PX2:
            problems.append("%s: %s %s by an arrow key changes %.0f px² of it by 3:1, %d needed: which market "
                            "is chosen does not show" % (when, choice, "chosen" if choice == "market-2" else "left",
                                                         area, MARK_PX2))
    chromium.type_trade("2", "7,04", "7.25", "1000")
    chromium.script("document.activeElement.blur()")
    area = drawn.standing_out(chromium, "buy-note", 4.5)
    if area < drawn.MESSAGE_DRAWN_PX2:
        problems.append("%s: the message beside the buy price (%r) is drawn on %.0f px² at 4.5:1, %d needed"
                        % (when, chromium.form_state()["notes"][0], area, drawn.MESSAGE_DRAWN_PX2))
    return problems


# The light and the dark scheme, as set and with forced colours: what to
# call each, and its media features for emulated_media.
EVERY_SCHEME = [("%s scheme" % scheme if not forced else "forced colours, %s scheme" % scheme,
                 dict(prefers_color_scheme=scheme, **({"forced_colors": "active"} if forced else {})))
                for forced in (False, True) for scheme in ("light", "dark")]


@pytest.mark.devtools("media emulation, screenshots of a box")
@pytest.mark.wcag("1.4.1", "1.4.11", "2.4.7", "3.3.1", view="form")
@pytest.mark.parametrize("when, media", EVERY_SCHEME, ids=[when for when, _ in EVERY_SCHEME])
def test_form_forced_colours(chromium, page_url, when, media):
    """The form in the light and dark schemes, as set and with forced
    colours: each field's edge at 3:1, the focus ring on each link of the
    switch, each market choice and each field, the chosen market's mark,
    and a refused field's message, all as drawn."""
    with chromium.emulated_media(**media):
        chromium.open_form(page_url)
        problems = form_look_problems(chromium, when)
    assert not problems, "\n".join(problems)


def refused_state(chromium, native_program):
    """A refused buy price with its message: the message's box, and what is
    wrong with the state if it did not come about."""
    state = chromium.type_trade("1", "7,04", "7.25", "1000")
    return ["buy-note"], [] if state["notes"][0] and not state["result"] else [
        "no message, or answers beside it: %r %r" % (state["notes"], state["result"])]


def answers_state(trade, break_even):
    """How to bring about the answers for `trade` (market, buy, sell,
    shares) beside a break-even text that `break_even` (a pattern) finds."""
    def bring_about(chromium, native_program):
        state = chromium.type_trade(*trade)
        ok = state["result"] == native_program.answers([trade])[0] and re.search(break_even, state["breakEven"])
        return ["result", "break-even"], [] if ok else ["shown %r %r" % (state["result"], state["breakEven"])]
    return bring_about


def cannot_run_state(chromium, native_program):
    """The program cannot run (no memory for its instance): the form says so."""
    chromium.script(probe("fail_runs"))
    state = chromium.type_trade("1", "7.04", "7.31", "1000")
    return ["form-status"], [] if CANNOT_RUN in state["status"] and not state["result"] else [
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


@pytest.mark.devtools("axe-core run past the page's policy, media emulation, screenshots of a box")
@pytest.mark.wcag("1.4.3", view="form")
@pytest.mark.parametrize("when, media", EVERY_SCHEME, ids=[when for when, _ in EVERY_SCHEME])
def test_form_states_audited(chromium, page_url, native_program, axe_source, when, media):
    """Each state of the form: a refused field with its message, the
    answers with the break-even price, "none up to the bound", "cannot
    run". In each, axe-core with every rule finds no violation, and each
    text the state shows is drawn at 4.5:1 against its background
    (screenshots). Catches a colour fixed for one scheme (the light
    scheme's dark red message, or a dark grey for the answers, on the dark
    page), and a state whose style hides it under forced colours."""
    problems = []
    with chromium.emulated_media(**media):
        for state_name, bring_about in FORM_STATES:
            chromium.open_form(page_url)
            boxes, found = bring_about(chromium, native_program)
            problems += ["%s: %s" % (state_name, problem) for problem in found]
            chromium.script("document.activeElement.blur()")
            for box in boxes:
                area = drawn.standing_out(chromium, box, 4.5)
                if area < STATE_TEXT_PX2:
                    problems.append("%s: #%s is drawn on %.0f px² at 4.5:1, %d needed"
                                    % (state_name, box, area, STATE_TEXT_PX2))
            problems += ["%s: axe-core %s" % (state_name, problem) for problem in
                         axe_problems(chromium.run_axe(axe_source))]
    assert not problems, "%s:\n%s" % (when, "\n".join(problems))


@pytest.mark.devtools("media emulation")
@pytest.mark.wcag("2.2.2", "2.3.1", view="form")
@pytest.mark.parametrize("reduced", [False, True], ids=["motion as set", "reduced motion"])
def test_form_motion(chromium, page_url, reduced):
    """Typing into the form, a field refused, a market chosen, the views
    switched and back, the focus moved: nothing animates for long or
    without end; with reduced motion nothing animates at all and no style
    sets a transition, an animation or smooth scrolling."""
    with chromium.viewport(360, 640, False), chromium.emulated_media(
            **({"prefers_reduced_motion": "reduce"} if reduced else {})):
        chromium.open_form(page_url)
        chromium.script(probe("watch_animations"))
        chromium.type_trade("2", "7.1", "7,3", "500")
        chromium.type_trade("2", "7.1", "7.3", "500")
        for link in ("show-console", "show-form"):
            chromium.press(link)
            chromium.after_frames()
        chromium.keys(TAB)
        chromium.after_frames()
        chromium.keys(SHIFT_TAB)
        chromium.after_frames()
        seen = chromium.script("return window.animationsSeen")
        if reduced:
            problems = ["with reduced motion: " + moving for moving in chromium.script(probe("moving_styles"))]
            problems += ["with reduced motion %s animates %s" % (seen[0]["what"], seen[0]["lasts"])] if seen else []
        else:
            long = [animation for animation in seen if animation["endless"] or animation["duration"] > 5000]
            problems = ["%s animates %s: nothing to pause or stop it" % (long[0]["what"], long[0]["lasts"])] \
                if long else []
    assert not problems, "\n".join(problems)


def switch_by_keys(chromium, back, view):
    """Shift-Tab `back` times, then Enter; waits for `view` to show. The
    problems met."""
    chromium.keys(SHIFT_TAB * back + ENTER)
    shown = "return document.getElementById('form-view').hidden ? 'console' : 'form'"
    try:
        chromium.wait("return (%s) === arguments[0]" % shown.replace("return ", ""), "the view did not change",
                      view, seconds=2)
    except AssertionError:
        return ["%d Shift-Tab and Enter, to the %s: the %s shows, the focus on %r"
                % (back, view, chromium.script(shown), chromium.focused())]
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


@pytest.mark.not_in("webkit", "WebKitGTK's MiniBrowser keeps its window 447 px wide at least: no 360 px")
@pytest.mark.not_in("firefox", "Tab over BiDi: from the line it reaches 结束输入 twice, from start again it stays; "
                                  "not yet told apart from a fault of the page in Gecko")
@pytest.mark.wcag("1.3.2", "2.1.1", "2.1.2", "2.4.3", "2.4.11", "3.2.1", "3.2.2", "3.3.7", view="form")
@pytest.mark.wcag("3.2.3", "3.2.4", view="*")
def test_keyboard_across_views(browser, page_url, native_program):
    """At 360 × 640, by keys alone: from the console's line back to the
    switch and into the form, the market changed by an arrow key, a price
    typed, back to the console, the worked example typed there, and into
    the form again. In each view Tab and Shift-Tab go round every control
    in reading order and back (a radio group one stop, at its choice), each
    in view and uncovered with the focus, changing nothing; the switch the
    same in both views; what was typed in each view still there after the
    other."""
    problems = []
    with browser.viewport(360, 640, False):
        browser.open(page_url)
        switch = browser.script(probe("switch_places"))
        problems += switch_by_keys(browser, 1, "form")
        problems += switch_place_problems(switch, browser.script(probe("switch_places")), "in the form")
        problems += keyboard_problems(browser, "in the form, switched to by keys")
        browser.keys(TAB + RIGHT)
        state = browser.form_settle()
        if state["market"] != "2" or state["focus"] != "market-2":
            problems.append("Tab and the right arrow in the form: the market %s, the focus on %r"
                            % (state["market"], state["focus"]))
        problems += keyboard_problems(browser, "in the form, Shenzhen chosen by the arrow key")
        browser.keys(TAB + CONTROL + "a" + CONTROL + "7.1")
        browser.form_settle()
        problems += switch_by_keys(browser, 3, "console")
        problems += keyboard_problems(browser, "back in the console")
        browser.keys(TAB + TAB)
        browser.type_lines(WORKED_EXAMPLE)
        expected = native_program.screen(WORKED_EXAMPLE)[0]
        problems += ["the worked example typed after a visit to the form: " + problem
                     for problem in browser.screen_problems(expected)]
        problems += switch_by_keys(browser, 1, "form")
        problems += keyboard_problems(browser, "back in the form")
        trade = ("2", "7.1", "7.25", "1000")
        state = browser.form_settle()
        if [state["market"]] + state["fields"] != list(trade) or state["result"] != native_program.answers([trade])[0]:
            problems.append("back in the form: market %s, fields %r, answers %r; expected the trade %r left there "
                            "and its answers" % (state["market"], state["fields"], state["result"], trade))
        problems += switch_by_keys(browser, 1, "console")
        problems += ["back in the console again: " + problem for problem in browser.screen_problems(expected)]
    assert not problems, "\n".join(problems)


def short_wide_problems(browser, page_url, native_program, example_answers, when):
    """The page at the screen it is given, in both views: every control
    reached by Tab and Shift-Tab, in view and uncovered with the focus; in
    the console, the answer and the line in view after each line sent; in
    the form, after a key in each field, the answers, the break-even price
    and the field."""
    browser.open(page_url)
    problems = keyboard_problems(browser, "%s, the console" % when)
    browser.script("document.getElementById('line').focus()")
    for number, text in enumerate(WORKED_EXAMPLE * 3):
        browser.insert_text(text)
        browser.enter_down_and_up()
        problems += ["%s, the console after line %d: %s" % (when, number + 1, problem)
                     for problem in browser.script(probe("answer_in_view"))]
    browser.open_form(page_url)
    problems += keyboard_problems(browser, "%s, the form" % when)
    for field, key in zip(FIELDS, "510"):
        browser.script("document.getElementById(arguments[0]).focus()", field)
        browser.keys(END + key)
        problems += ["%s, the form after a key in the %s field: %s" % (when, field, problem)
                     for problem in browser.script(probe("answers_in_view"))]
        browser.keys(BACKSPACE)
        browser.form_settle()
    shown = browser.form_state()["result"]
    if shown != example_answers:
        problems.append("%s: the form's answers are %r, not the native program's" % (when, shown))
    return problems


@pytest.mark.devtools("a profile's text size, an input method's commit, device emulation, raw key events")
@pytest.mark.wcag("1.3.4", "1.4.10", view="*")
@pytest.mark.parametrize("large", [False, True], ids=["text as set", "text at 200 %"])
def test_short_wide_screen(chromium, page_url, native_program, example_answers, large):
    """A phone held sideways, 740 × 360, with text as set and at 200 % (in a
    browser of its own with Chromium's settings for it): in both views
    every control reachable by the keyboard and in view when it has the
    focus; the console's answer and line in view after each line; the
    form's answers and break-even price in view after a key in each of its
    fields. Catches a page that hides its answers, or leaves them below the
    fold, on a screen less than 480 px high."""
    if not large:
        with chromium.viewport(740, 360, True):
            problems = short_wide_problems(chromium, page_url, native_program, example_answers, "text as set")
    else:
        with browsers.started("chromium", prefs=LARGE_TEXT) as big, big.viewport(740, 360, True):
            problems = short_wide_problems(big, page_url, native_program, example_answers, "text at 200 %")
    assert not problems, "\n".join(problems)


def form_layout_problems(browser, expected, when):
    """The form as it opened (the example answered), then with a refused
    buy price put in as a phone's keyboard does: the answers the native
    program's, the message there, nothing past the screen's edge or cut off."""
    state = browser.form_settle()
    problems = [] if state["result"] == expected else ["the answers are %r" % state["result"]]
    problems += browser.script(probe("off_screen"))
    state = browser.type_trade(state["market"], "7,04", *state["fields"][1:], by_keys=False)
    if not state["notes"][0]:
        problems.append("no message beside the refused buy price")
    problems += browser.script(probe("off_screen"))
    return ["%s: %s" % (when, problem) for problem in problems]


@pytest.mark.devtools("device emulation")
@pytest.mark.wcag("1.4.12", view="form")
def test_form_text_spacing(chromium, page_url, example_answers):
    """The form on a 360 px phone with WCAG's text spacing: the example's
    answers the native program's, a field's message, nothing cut off or
    past the edge."""
    with chromium.viewport(360, 740, True):
        chromium.open_form(page_url)
        chromium.script(probe("text_spacing"))
        problems = form_layout_problems(chromium, example_answers, "text spacing")
    assert not problems, "\n".join(problems)


@pytest.mark.devtools("a profile's text size, device emulation")
@pytest.mark.wcag("1.4.4", "1.4.10", view="form")
@pytest.mark.parametrize("large", [False, True], ids=["text as set", "text at 200 %"])
def test_form_reflow(chromium, page_url, example_answers, large):
    """The form at 320 px with the text as set and at twice its size (in a
    browser of its own with Chromium's settings for it): the example's
    answers, a field's message, nothing runs off the screen or is cut off."""
    if not large:
        with chromium.viewport(320, 640, True):
            chromium.open_form(page_url)
            problems = form_layout_problems(chromium, example_answers, "text as set")
    else:
        with browsers.started("chromium", prefs=LARGE_TEXT) as big, big.viewport(320, 640, True):
            big.open_form(page_url)
            problems = form_layout_problems(big, example_answers, "text at 200 %")
    assert not problems, "\n".join(problems)


@pytest.mark.devtools("device emulation, touch")
@pytest.mark.wcag("2.5.8", view="form")
def test_form_target_size(chromium, page_url):
    """On a 360 px phone, the form: each link of the switch and each field
    24 × 24 px at least and pressed anywhere in it; each market choice's
    target (the choice as drawn, its label) as large, and a tap at its far
    corner, away from the round mark, chooses it."""
    problems = []
    with chromium.viewport(360, 740, True):
        chromium.open_form(page_url)
        for control in ("show-console", "show-form", "market-2", "market-1") + FIELDS:
            found = chromium.script(probe("corner_hits"), control)
            if found["width"] < TARGET_PX or found["height"] < TARGET_PX:
                problems.append("%s is %.0f × %.0f px" % (control, found["width"], found["height"]))
            if found["missed"]:
                problems.append("%d of the corners of %s are covered by something else" % (found["missed"], control))
            if control.startswith("market-"):
                chromium.tap_at(*found["corners"][3])
                chosen = chromium.form_settle()["market"]
                if chosen != control[-1]:
                    problems.append("a tap at the far corner of %s leaves market %s chosen" % (control, chosen))
    assert not problems, "\n".join(problems)

