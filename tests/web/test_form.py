"""The form view (tradecalc.html#form), typed into by keys, clicks and taps
as a person does, against the native program: what counts as one number,
the answers of generated trades and the break-even price, the switch
between the views, and each refused field's message.
"""

import collections
import json
import random
import re
import time

import pytest

import ax_tree
import generate_trades
import waiting
from announcements import said_once_settled
from ax_tree import ax_property
from drawn import MESSAGE_DRAWN_PX2, standing_out
from facts import FIELDS, FORM_EXAMPLE, MARKET_CHOICES, MARKET_GROUP, SEED
# The page's pause before it speaks, its share counts and how it writes a
# price and reads a profit: the page's own, from its module; the grammar's
# table, the one the Node tests read.
from form_rules import (ANNOUNCE_PAUSE_MS, GRAMMAR, NONE_SAMPLE, POISONS, SENTINEL, SHARE_COUNT, cents_text,
                        cents_texts, plain_spelling, profits_not_negative)
from keys import BACKSPACE, END, ENTER, SHIFT_TAB, TAB
from probes import probe

pytestmark = pytest.mark.part("form")



def break_even_shown(text):
    """The cents of the break-even price the page shows, None for "none",
    or the text when it is neither."""
    found = re.search(r"(\d+)\.(\d\d)$", text)
    if found:
        return int(found.group(1)) * 100 + int(found.group(2))
    if "没有" in text and "none" in text:
        return None
    return text


def stale_problems(native_program, shown):
    """Every answer ever shown (probes/watch_answers.js), against the native
    program's for the inputs beside it then."""
    native_shown = native_program.answers([tuple(entry[:4]) for entry in shown])
    stale = [entry for entry, lines in zip(shown, native_shown) if entry[4] != lines]
    if stale:
        return ["%d answers shown beside inputs they do not belong to, the first %r" % (len(stale), stale[0])]
    return []


# ---- What counts as one number -----------------------------------------------------

def whole_answers(native_program, market, field, text):
    """The native program's lines for the trade with `text` in `field` and
    the example's numbers in the others, if it takes `text` whole as that
    field: a whole pass after either poison, the same lines after both;
    else None."""
    values = dict(zip(FIELDS, FORM_EXAMPLE[1:]))
    values[field] = text
    line = ",".join(values[name] for name in FIELDS)
    found = []
    for poison in POISONS:
        passes = native_program.passes([poison, (market, line), SENTINEL])
        if passes is None:
            return None
        found.append(passes[1])
    return found[0] if found[0] == found[1] else None


# The table's rows a person can type into a one-line field: none with a
# control character (Tab and Enter move on; a field drops line ends).
TYPED_GRAMMAR = [row for row in GRAMMAR if not re.search(r"[\x00-\x1f]", row[1])]


@pytest.fixture(scope="module")
def grammar_form(browser, page_url):
    """The form, opened once for the grammar's whole table."""
    browser.open_form(page_url)


@pytest.mark.devtools("the accessibility tree")
@pytest.mark.wcag("1.3.1", "2.1.4", "3.1.2", "3.3.1", "4.1.2", view="form")
@pytest.mark.parametrize("field, text, message", TYPED_GRAMMAR, ids=["%s %r" % row[:2] for row in TYPED_GRAMMAR])
def test_grammar(grammar_form, chromium, native_program, field, text, message):
    """A text the page takes must make the native program print, for the
    same trade line, the lines it prints for the plain spelling of that
    number; a text the page refuses must be one the native program does not
    take whole as that one field (its pass is not a whole pass, or its
    answers depend on what the pass before stored), except a share count
    with a point, which the program reads and the form refuses on purpose.
    A refused field is said beside it (invalid and described by the
    message, for a screen reader too, Chinese with its English marked) and
    no answer shows. Every key typed lands in its field, letters too."""
    problems = []
    values = dict(zip(FIELDS, FORM_EXAMPLE[1:]))
    values[field] = text
    state = chromium.type_trade("1", values["buy"], values["sell"], values["shares"])
    index = FIELDS.index(field)
    if state["fields"][index] != text:
        problems.append("the field holds %r after typing" % state["fields"][index])
    whole = whole_answers(native_program, "1", field, text)
    if state["invalid"][index] != (message is not None):
        problems.append("the table says %s" % ("refused: %s" % message if message else "taken"))
    if not state["invalid"][index]:
        plain = plain_spelling(text)
        expected = whole_answers(native_program, "1", field, plain) if plain is not None else None
        if whole is None or expected is None or whole != expected:
            problems.append("the page takes it, but the native program does not read it whole as %s"
                            % (plain if plain is not None else "a number"))
        if state["result"] != whole:
            problems.append("answer shown %r, the native program's %r" % (state["result"], whole))
        if state["notes"][index]:
            problems.append("a message beside a field taken: %r" % state["notes"][index])
    else:
        on_purpose = field == "shares" and "." in text and plain_spelling(text) is not None
        if whole is not None and not on_purpose:
            problems.append("refused, yet the native program reads it whole")
        if on_purpose and (whole is None or whole != whole_answers(native_program, "1", field,
                                                                   plain_spelling(text))):
            problems.append("a share count with a point: the form refuses it on purpose, yet the "
                            "program does not read it as %s" % plain_spelling(text))
        if state["result"] or state["breakEven"] or state["busy"] != "false":
            problems.append("an answer beside it: %r %r" % (state["result"], state["breakEven"]))
        note = state["notes"][index]
        if not re.search(r"[\u4e00-\u9fff]", note) or not re.search(r"\([a-z][a-z ,:\".-]+\)$", note):
            problems.append("the message beside it is %r, not Chinese with English after it" % note)
        if state["described"][index] != field + "-note":
            problems.append("the field is described by %r, not its message" % state["described"][index])
        english = chromium.script(
            "return [...document.getElementById(arguments[0]).querySelectorAll('[lang=en]')]"
            ".map((e) => e.textContent).join('')", field + "-note")
        if not english or english not in note:
            problems.append("the message's English is not marked English")
        elif english.strip("() ") != message:
            problems.append("the message says %r, the table %r" % (english, message))
        # The screen reader's view of a refused field.
        node = chromium.accessibility_tree().of_element(field)
        said = (node or {}).get("description", {}).get("value", "")
        if ax_property(node, "invalid") in (None, "false") or said.strip() != note.strip():
            problems.append("a screen reader hears invalid=%r, described %r" % (ax_property(node, "invalid"), said))
    assert not problems, "\n".join(problems)


# ---- Generated trades ------------------------------------------------------------

# Trades first in every run, their break-even price always checked; each
# pins a rule of the search.
PINNED = [
    ("2", "7.04", "7.25", "1e-40"),  # the profit prints "-0.000000" at every price: not a loss, so 0.01
    ("2", "7.04", "7.25", "-1000"),  # the profit falls as the price rises: 0.01 is the lowest
    ("1", "7.04", "7.25", "0"),      # Shanghai's flat charges and nothing traded: none up to the bound
    ("1", "7.04", "7.25", "1"),      # one share: the charges outweigh the price
    ("1", "1e39", "7.25", "1000"),   # an infinite buy price: every profit "-inf", none
]


def generated_trades(count, seed):
    """`count` trades (market, buy, sell, shares) from the cross-target
    generator's numbers: realistic prices, long fractions, exponents,
    halfway points and the float limits, signed now and then; fields kept
    short enough to type, share counts whole."""
    rng = random.Random(seed)
    trades = list(PINNED)
    while len(trades) < count:
        roll = rng.random()
        if roll < 0.4:
            # A realistic trade: a price in yuan and cents, lots of 100.
            buy = "%d.%02d" % (rng.randint(1, 300), rng.randint(0, 99))
            sell = "%.2f" % max(0.01, float(buy) * rng.uniform(0.8, 1.2))
            shares = str(100 * rng.randint(1, 200))
        else:
            buy = generate_trades.signed(rng, generate_trades.price(rng))
            sell = generate_trades.signed(rng, generate_trades.price(rng))
            shares = generate_trades.signed(rng, generate_trades.shares(rng))
            if not SHARE_COUNT.match(shares):
                shares = shares.split(".")[0] or "0"
        if max(len(buy), len(sell), len(shares)) > 48 or not SHARE_COUNT.match(shares):
            continue
        trades.append((rng.choice("12"), buy, sell, shares))
    return trades


def break_even_problems(native_program, trade, shown):
    """How the break-even price shown for `trade` disagrees with the native
    program's profits: at it not a loss, every cent down to a yuan below it a
    loss; for "none", a loss at every cent of NONE_SAMPLE."""
    market, buy, _, shares = trade
    if isinstance(shown, str):
        return ["break-even shown as %r" % shown]
    if shown is None:
        cents = NONE_SAMPLE
        profits = native_program.answers([(market, buy, text, shares) for text in cents_texts(cents)])
        good = [c for c, ok in zip(cents, profits_not_negative(profits)) if ok]
        return ["none shown, but the program's profit at %s is not negative" % cents_text(good[0])] if good else []
    cents = list(range(max(1, shown - 100), shown + 1))
    profits = native_program.answers([(market, buy, text, shares) for text in cents_texts(cents)])
    counted = profits_not_negative(profits)
    problems = []
    if not counted[-1]:
        problems.append("at %s the profit is %r" % (cents_text(shown), profits[-1].split("\n")[-2]))
    below = [c for c, ok in zip(cents[:-1], counted[:-1]) if ok]
    if below:
        problems.append("%s shown, but at %s the profit is not negative" % (cents_text(shown), cents_text(below[-1])))
    return problems


GENERATED_TRADES = 500
BREAK_EVEN_EVERY = 10  # the break-even price checked on every N-th generated trade
KEYED = 30             # of each part of the generated trades, this many typed key by key
# The trades split over four looks: (width, height, phone, scheme, share of
# the trades). A phone's typing takes longer here (taps, compositions): it
# gets fewer of the trades.
TRADE_LOOKS = [(900, 1000, False, "light", 0.32), (900, 1000, False, "dark", 0.32),
               (360, 740, True, "light", 0.18), (360, 740, True, "dark", 0.18)]


@pytest.fixture(scope="module")
def trades_and_answers(native_program):
    trades = generated_trades(GENERATED_TRADES, SEED)
    return trades, native_program.answers(trades)


@pytest.mark.devtools("device emulation, the colour scheme, touch, an input method's commit")
@pytest.mark.wcag("1.3.4", view="form")
@pytest.mark.parametrize("look", [pytest.param(index, id="%d px, %s" % (look[0], look[3]),
                                              marks=pytest.mark.part("trades_phone" if look[2] else "trades_wide"))
                                 for index, look in enumerate(TRADE_LOOKS)])
def test_generated_trades(chromium, page_url, native_program, trades_and_answers, report, look):
    """Generated trades (both markets; realistic, tiny and huge numbers,
    exponents, signs) typed field by field, the first of them key by key:
    the answers shown are the native program's lines for the same line, and
    every answer that was ever on the page while typing belonged to the
    market and the fields as they stood then. The break-even sell price
    shown is checked against the native program's answers (the pinned
    trades, those of no shares and every tenth)."""
    trades, expected = trades_and_answers
    width, height, phone, scheme, _ = TRADE_LOOKS[look]
    bounds = [round(sum(part[4] for part in TRADE_LOOKS[:k]) * len(trades)) for k in range(len(TRADE_LOOKS) + 1)]
    problems = []
    with chromium.viewport(width, height, phone), chromium.color_scheme(scheme):
        chromium.open_form(page_url)
        chromium.script(probe("watch_answers"))
        started = time.monotonic()
        for count, index in enumerate(range(bounds[look], bounds[look + 1])):
            trade = trades[index]
            state = chromium.type_trade(*trade, by_keys=count < KEYED, phone=phone)
            if state["fields"] != list(trade[1:]) or state["market"] != trade[0]:
                problems.append("trade %r: the form holds %r %r" % (trade, state["market"], state["fields"]))
                continue
            if any(state["invalid"]) or state["result"] != expected[index]:
                problems.append("trade %r: shown %r (refused %r), the native program's %r" % (
                    trade, state["result"], state["notes"], expected[index]))
            if index % BREAK_EVEN_EVERY == 0 or index < len(PINNED) or trade[3] in ("0", "-0"):
                problems += ["trade %r: %s" % (trade, problem) for problem in
                             break_even_problems(native_program, trade, break_even_shown(state["breakEven"]))]
        shown = chromium.script("return window.shownAnswers")
    problems += stale_problems(native_program, shown)
    report("%d trades typed at %d px, %s: %.0f s, %d answers seen"
           % (bounds[look + 1] - bounds[look], width, scheme, time.monotonic() - started, len(shown)))
    assert not problems, "\n".join(problems[:10])


# ---- In every engine ---------------------------------------------------------------

# (field, text) the program would not read as the person meant, each typed
# into the form holding the worked example: its message beside it, no answer.
FORM_REFUSED = [("buy", "7,04"), ("sell", "abc"), ("shares", ""), ("buy", "7.04 7.25"), ("shares", "1000.5"),
                ("sell", "1e")]
ENGINE_TRADES = 30
# Sell prices, in cents, where "none" shown must be a loss: the search's
# first questions (its bound's ends) and a few between.


def test_form_answers_in_every_engine(browser, page_url, native_program, example_answers):
    """The form view reached by its switch, then generated trades (both
    markets; realistic, tiny and huge numbers, exponents, signs) typed by
    keys: the answers shown are the native program's lines for the same
    line, and every answer ever shown belonged to the inputs beside it
    then; the break-even price is not a loss at its cent and a loss at the
    cent below ("none": a loss at every probe). Fields the program would
    not read as meant are each refused beside the field, with no answer."""
    browser.open(page_url)
    browser.click("#show-form")
    browser.wait("return !document.getElementById('form-view').hidden", "the form did not show after a click")
    state = browser.form_settle()
    assert state["hash"] == "#form" and state["shown"], \
        "after a click on the switch: the address ends %r, the form shown: %s" % (state["hash"], state["shown"])
    assert state["result"] == example_answers and not state["status"] and "保本卖出价" in state["breakEven"], \
        "the form opens showing %r %r %r, not the native program's %r" % (
            state["result"], state["breakEven"], state["status"], example_answers)
    browser.script(probe("watch_answers"))

    trades = generated_trades(ENGINE_TRADES, SEED)
    expected = native_program.answers(trades)
    problems, break_evens = [], []
    refusals = collections.deque(FORM_REFUSED)
    example = tuple(FORM_EXAMPLE[1:])
    for index, trade in enumerate(trades):
        if index % 6 == 3 and refusals:
            field, text = refusals.popleft()
            texts = tuple(text if name == field else value for name, value in zip(FIELDS, example))
            state = browser.type_trade(trade[0], *texts, by_arrow=index % 2 == 1)
            refused = [name == field for name in FIELDS]
            if state["fields"] != list(texts):
                problems.append("typed %r: the form holds %r" % (texts, state["fields"]))
            elif state["invalid"] != refused or [bool(note) for note in state["notes"]] != refused:
                problems.append("%s %r: marked invalid %r, messages %r" % (field, text, state["invalid"],
                                                                            state["notes"]))
            if state["result"] or state["breakEven"]:
                problems.append("%s %r: an answer beside it: %r %r" % (field, text, state["result"],
                                                                        state["breakEven"]))
        state = browser.type_trade(*trade, by_arrow=index % 2 == 1)
        if state["market"] != trade[0] or state["fields"] != list(trade[1:]):
            problems.append("trade %r typed: the form holds %s %r" % (trade, state["market"], state["fields"]))
        elif any(state["invalid"]) or state["result"] != expected[index]:
            problems.append("trade %r: shown %r (messages %r), the native program's %r"
                            % (trade, state["result"], state["notes"], expected[index]))
        break_evens.append(break_even_shown(state["breakEven"]))
        if state["focus"] != "shares":
            problems.append("trade %r: after typing the focus is on %r, not the share count" % (trade, state["focus"]))

    # Every cent the break-even prices shown stand on, in one native run.
    asked = []
    for trade, shown in zip(trades, break_evens):
        if isinstance(shown, str):
            problems.append("trade %r: break-even shown as %r" % (trade, shown))
            continue
        for cents in NONE_SAMPLE if shown is None else (shown, shown - 1) if shown > 1 else (shown,):
            asked.append((trade, shown, cents))
    texts = cents_texts([cents for _, _, cents in asked])
    profits = native_program.answers([(t[0], t[1], text, t[3]) for (t, _, _), text in zip(asked, texts)])
    for (trade, shown, cents), lines, ok in zip(asked, profits, profits_not_negative(profits)):
        if ok != (cents == shown):
            problems.append("trade %r: break-even %s shown, but at %s the program prints %r" % (
                trade, "none" if shown is None else cents_text(shown), cents_text(cents),
                lines.rstrip("\n").split("\n")[-1]))
    problems += stale_problems(native_program, json.loads(browser.script("return JSON.stringify(window.shownAnswers)")))
    assert not problems, "\n".join(problems[:10])


@pytest.mark.wcag("1.3.1", view="form")
def test_market_group(browser, page_url):
    """The form's market choices, as the engine's own accessibility gives
    them to a screen reader: exactly one group named 市场 (market), and in
    it the two radio buttons. Chromium and WebKitGTK answer through
    WebDriver's computed role and label, Firefox through puppeteer's ARIA
    queries (BiDi's accessibility locator). Catches choices that are no
    longer a group, a group without its name and a choice outside it."""
    browser.open_form(page_url)
    groups = browser.radios_in_groups(MARKET_GROUP)
    if groups is None:
        pytest.skip("%s's driver cannot ask for a role and a name" % browser.name)
    assert groups == [sorted(MARKET_CHOICES)], \
        "groups named %r and their radio buttons: %r, not %r" % (MARKET_GROUP, groups, [sorted(MARKET_CHOICES)])


@pytest.mark.devtools("the accessibility tree")
@pytest.mark.wcag("1.3.1", view="form")
def test_market_group_in_the_tree(chromium, page_url):
    """In Chromium's accessibility tree, the market's two choices are radio
    buttons, each named by its label, inside one group named 市场 (market),
    so that a screen reader says the question with each choice. Catches
    choices that are no longer a group (a fieldset turned into a plain box),
    a group that lost its name (the legend gone or made a plain text) and a
    choice left outside the group."""
    chromium.open_form(page_url)
    tree = chromium.accessibility_tree()
    parents = {child: node["nodeId"] for node in tree.by_id.values() for child in node.get("childIds", [])}

    def group_of(node):
        """The nearest group above `node` in the tree, or None."""
        at = parents.get(node["nodeId"]) if node else None
        while at is not None and ax_tree.role(tree.by_id.get(at)) != "group":
            at = parents.get(at)
        return tree.by_id.get(at) if at is not None else None

    problems, groups = [], []
    for choice, label in MARKET_CHOICES.items():
        node = tree.of_element(choice)
        if ax_tree.role(node) != "radio" or " ".join(ax_tree.name(node).split()) != label:
            problems.append("%s is %s named %r, not a radio button named %r"
                            % (choice, ax_tree.role(node), ax_tree.name(node), label))
        group = group_of(node)
        groups.append(group["nodeId"] if group else None)
        if group is None:
            problems.append("%s is in no group" % choice)
        elif " ".join(ax_tree.name(group).split()) != MARKET_GROUP:
            problems.append("%s is in a group named %r, not %r" % (choice, ax_tree.name(group), MARKET_GROUP))
    if len(set(groups)) != 1:
        problems.append("the two choices are not in one group")
    assert not problems, "\n".join(problems)


def said_problems(said, shown, after, what):
    """How `said` (the polite region's changes, [time, text]) fails to say
    `shown` once, after the time `after`."""
    if len(said) != 1:
        return ["%s: said %d times: %r" % (what, len(said), said)]
    if said[0][0] < after or "".join(said[0][1].split()) != "".join(shown.split()):
        return ["%s: said %r at %.0f ms (not before %.0f), shown %r" % (what, said[0][1], said[0][0], after, shown)]
    return []


@pytest.mark.wcag("4.1.3", view="form")
def test_late_answers_said(browser, page_url):
    """Answers that come after the announcement's pause, as on a slow phone
    (the runs held back well past it), are said once, when they come, and
    not before; a comma typed while a run is held back is said, and the
    answers of the run it overtook never are: in each engine, whose timers
    and live region are its own. Catches a form that says answers only if
    they are in by the end of the pause, one that says them twice, and one
    that says a run's answers that no longer belong to the form."""
    pause = ANNOUNCE_PAUSE_MS / 1000
    # Opened, the form says nothing (its first answers come untyped).
    browser.open_form(page_url)
    browser.script("const sell = document.getElementById('sell'); sell.focus(); sell.select();")
    browser.script(probe("watch_announcer"))
    browser.script(probe("hold_runs"))
    browser.keys("7.31")
    waiting.quiet_for(2 * pause)  # the pause gone by twice, the runs still held
    problems = []
    early = browser.script("return JSON.stringify(window.announced)")
    if json.loads(early):
        problems.append("said before the answers came: %s" % early)
    released = browser.script("window.releaseRuns(); return performance.now()")
    state = browser.form_settle()
    said_once_settled(browser)
    problems += said_problems(json.loads(browser.script("return JSON.stringify(window.announced)")),
                              state["result"] + state["breakEven"], released, "answers that came after the pause")
    if not state["result"] or "保本卖出价" not in state["breakEven"]:
        problems.append("after the runs came, the form shows %r %r" % (state["result"], state["breakEven"]))

    # A refusal that overtakes a run held back: its message is said.
    browser.script(probe("watch_announcer"))
    browser.script(probe("hold_runs"))
    typed_at = browser.script("return performance.now()")
    browser.keys("1,")
    browser.wait("return window.announced.length > 0", "the comma's message was not said")
    browser.script("window.releaseRuns()")
    state = browser.form_settle()
    waiting.quiet_for(pause)  # when the overtaken run's answers would be said
    said = json.loads(browser.script("return JSON.stringify(window.announced)"))
    note = state["notes"][1]
    if not note or len(said) != 1 or said[0][0] < typed_at or "".join(note.split()) not in "".join(said[0][1].split()):
        problems.append("a comma typed while a run was held back: said %r, the message %r" % (said, note))
    assert not problems, "\n".join(problems)


def test_form_changed_while_held(browser, page_url):
    """A field refused while a run of the program is held back, at each run
    a trade's answers take in turn (its answer lines', then each of the
    break-even search's): once the run is let go, neither its answer lines
    nor a break-even price shows beside the refused field. Catches a form
    whose last search run, overtaken by a change, still shows its price:
    with the page's runs held, as on a slow phone, a change can come while
    any of them waits."""
    browser.open_form(page_url)
    held_or_settled = ("return window.heldRuns() > 0 ? 'held' : "
                       "document.getElementById('answers').getAttribute('aria-busy') === 'false' && 'settled'")
    # A buy price whose break-even price the form has not found: each try
    # overtaken before its search ends, the next searches afresh; the one
    # overtaken at the search's last run ends it, and the next finds the
    # price kept.
    buy = "7.51"
    problems = []
    runs = 0
    while True:
        browser.script(probe("hold_each_run"))
        browser.set_field("buy", buy)
        let_go = 0
        while browser.wait(held_or_settled, "the form neither held a run nor settled") == "held" and let_go < runs:
            browser.script("window.releaseRun()")
            let_go += 1
        if let_go < runs:
            browser.script("window.releaseRuns()")
            break
        runs += 1
        browser.set_field("sell", "7,25")
        browser.script("window.releaseRuns()")
        browser.after_frames()
        state = browser.form_state()
        if state["result"] or state["breakEven"]:
            problems.append("sell refused while run %d of buy %s was held: beside it %r %r"
                            % (runs, buy, state["result"], state["breakEven"]))
        # Back to the example, whose break-even price the form keeps: one run.
        browser.set_field("buy", FORM_EXAMPLE[1])
        browser.set_field("sell", FORM_EXAMPLE[2])
        browser.form_settle()
    # The answer lines' run, then the search's: its first probes and one
    # run at least narrowing the gap between two of them.
    assert runs >= 3, "buy %s: a field changed at %d runs only" % (buy, runs)
    assert not problems, "\n".join(problems)


@pytest.mark.wcag("1.3.4", "1.4.10", view="form")
def test_short_wide_form(browser, page_url):
    """The form on a phone held sideways, 740 × 360, in each engine's
    layout: after a key in each field, the answers, the break-even price
    and the field all in view and uncovered (test_form_access.py's
    test_short_wide_screen holds the same in Chromium with text at 200 %
    and in the console too; text size is a setting only Chromium's driver
    reaches). Catches a page that hides its answers, or leaves them below
    the fold, on a screen less than 480 px high."""
    problems = []
    browser.resize(740, 360)
    try:
        size = browser.script("return [innerWidth, innerHeight]")
        if size != [740, 360]:
            problems.append("the viewport is %r, not 740 × 360" % size)
        browser.open_form(page_url)
        for field, key in zip(FIELDS, "510"):
            browser.script("document.getElementById(arguments[0]).focus()", field)
            browser.keys(END + key)
            problems += ["after a key in the %s field: %s" % (field, problem)
                         for problem in browser.script(probe("answers_in_view"))]
            browser.keys(BACKSPACE)
            browser.form_settle()
    finally:
        browser.resize(900, 1000)
    assert not problems, "\n".join(problems)


# ---- The switch ------------------------------------------------------------------

def view_problems(browser, shown, when):
    """How the page fails to show the view `shown` within a second (the
    address changes at once, the page hears of it in a task after)."""
    state = waiting.until(lambda: browser.script(probe("view")), lambda state: state["form"] == (shown == "form"),
                          "the view", or_last=True)
    problems = []
    visible = "form" if state["form"] and state["formShown"] else "console" if state["lineShown"] else "none"
    if visible != shown or state["console"] == state["form"]:
        problems.append("%s: the %s shows, not the %s" % (when, visible, shown))
    if state["current"] != ["show-" + shown]:
        problems.append("%s: marked current: %r" % (when, state["current"]))
    if (state["hash"] == "#form") != (shown == "form"):
        problems.append("%s: the address ends %r" % (when, state["hash"]))
    return problems, state


@pytest.mark.wcag("2.1.1", "2.4.4", view="*")
def test_switch_by_keyboard(browser, page_url):
    """The page opens on the console, the focus on its line; from there
    back to the switch and on it by keys alone (Shift-Tab, Enter), and back;
    Space does not follow a link."""
    browser.open(page_url)
    problems, state = view_problems(browser, "console", "opened")
    if state["focus"] != "line":
        problems.append("opened: the focus is on %r, not the console's line" % state["focus"])
    browser.keys(SHIFT_TAB)
    browser.keys(ENTER)
    found, state = view_problems(browser, "form", "Shift+Tab, Enter")
    problems += found
    if state["focus"] != "show-form":
        problems.append("after Enter on the switch the focus is on %r" % state["focus"])
    browser.keys(SHIFT_TAB + ENTER)
    problems += view_problems(browser, "console", "Shift+Tab, Enter again")[0]
    browser.keys(TAB + " ")
    problems += view_problems(browser, "console", "Tab, Space (a link does not follow Space)")[0]
    assert not problems, "\n".join(problems)


@pytest.mark.devtools("device emulation, touch")
@pytest.mark.wcag("2.4.4", view="*")
def test_switch_by_click_tap_and_back(chromium, page_url):
    """The switch by click, and Back; by tap on a phone, the page opened
    afresh at a phone's size."""
    chromium.open(page_url)
    chromium.press("show-form")
    problems = view_problems(chromium, "form", "clicked")[0]
    chromium.back()
    problems += view_problems(chromium, "console", "Back")[0]
    with chromium.viewport(360, 740, True):
        chromium.open(page_url)
        chromium.press("show-form", phone=True)
        problems += view_problems(chromium, "form", "tapped")[0]
        chromium.press("show-console", phone=True)
        problems += view_problems(chromium, "console", "tapped again")[0]
    assert not problems, "\n".join(problems)


def test_form_opens_from_its_address(browser, page_url, example_answers):
    """"#form" in the address opens the form, its first field focused, with
    the example's answers."""
    state = browser.open_form(page_url)
    problems = view_problems(browser, "form", "opened at #form")[0]
    if state["focus"] != "buy":
        problems.append("opened at #form the focus is on %r, not the buy price" % state["focus"])
    if state["result"] != example_answers or "保本卖出价" not in state["breakEven"]:
        problems.append("opened at #form the answers are %r %r" % (state["result"], state["breakEven"]))
    assert not problems, "\n".join(problems)


# ---- Messages -------------------------------------------------------------------

# (field, text, the Chinese words its message must hold): each kind of
# text a person types that the program would not read as meant, with the
# message pinned to name the fix. Its English is the grammar table's
# (test_grammar holds it to each row).
ERROR_CASES = [
    ("buy", "7,04", "逗号"), ("sell", "７.２５", "半角"), ("shares", "1000.5", "小数点"), ("buy", "", "请输入"),
    ("sell", "7.25 7.30", "一个数"), ("buy", "7.04 ", "空格"),
    # What a Chinese input method types in full-width mode, and a paste's
    # no-break space: each names its own fix.
    ("buy", "\u30007.04", "半角空格"), ("sell", "7.25\u3000", "删去"), ("buy", "7。04", "半角小数点"),
    ("sell", "7．25", "半角小数点"), ("shares", "1000。", "小数点"), ("sell", "7，25", "逗号"),
    ("buy", "\u00a07.04", "普通空格"),
]


@pytest.mark.devtools("screenshots of a box")
@pytest.mark.wcag("1.4.1", "3.3.1", "3.3.3", view="form")
def test_form_errors(chromium, page_url, example_answers):
    """Each kind of text the form refuses, typed by keys: beside its field a
    message, drawn on screen, that says what to type instead, in Chinese
    and English; no answer; and once the field is put right, the message
    gone and the answers back."""
    problems = []
    chromium.open_form(page_url)
    for field, text, chinese in ERROR_CASES:
        values = dict(zip(FIELDS, FORM_EXAMPLE[1:]), **{field: text})
        state = chromium.type_trade("1", *(values[name] for name in FIELDS))
        note = state["notes"][FIELDS.index(field)]
        if chinese not in note or not re.search(r"\([a-z][^()]*\)$", note):
            problems.append("%s %r: the message is %r, not saying %s with its English" % (field, text, note, chinese))
        if state["result"] or state["breakEven"]:
            problems.append("%s %r: answers beside it: %r %r" % (field, text, state["result"], state["breakEven"]))
        chromium.script("document.activeElement.blur()")
        drawn_area = standing_out(chromium, field + "-note", 4.5)
        if drawn_area < MESSAGE_DRAWN_PX2:
            problems.append("%s %r: the message is drawn on %.0f px² at 4.5:1, %d needed"
                            % (field, text, drawn_area, MESSAGE_DRAWN_PX2))
    state = chromium.type_trade(*FORM_EXAMPLE)
    if any(state["notes"]) or state["result"] != example_answers:
        problems.append("the example typed again: messages %r, answers %r" % (state["notes"], state["result"]))
    assert not problems, "\n".join(problems)
