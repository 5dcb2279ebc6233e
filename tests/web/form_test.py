#!/usr/bin/python3
"""The page's form view (tradecalc.html#form) in headless Chromium, opened
from disk and typed into by keys, clicks and taps as a person does, against
the native program.

- What counts as one number: a table of field texts typed into each field.
  A text the page takes must make the native program print, for the same
  trade line, the lines it prints for the plain spelling of that number; a
  text the page refuses must be one the native program does not take whole
  as that one field (its pass is not a whole pass, or its answers depend on
  what the pass before stored), except a share count with a point, which
  the program reads and the form refuses on purpose. A refused field is
  said beside it (invalid and described by the message, for a screen
  reader too, Chinese with its English marked) and no answer shows.
                                                           check_grammar
- Generated trades (both markets; realistic, tiny and huge numbers,
  exponents, signs) typed field by field at 900 px and on a 360 px phone,
  in the light and the dark colour scheme: the answers shown are the native
  program's lines for the same line, and every answer that was ever on the
  page while typing belonged to the market and the fields as they stood
  then. The break-even sell price shown is checked against the native
  program's answers for every cent below it down to a yuan less (each a
  loss) and at it (not one), and "none" against the cents from 0.01 to 1.00,
  every yuan up to 1,000, every 100 yuan up to the bound and the last yuan
  below it; a few trades pin the search's rules (a printed "-0.000000" is
  not a loss, a falling profit, zero shares in Shanghai, an infinite buy
  price).                                                    check_generated
- The switch: by keyboard (Tab, Enter), by click and by tap; the address
  shows the view and Back goes back; "#form" in the address opens the
  form, its first field focused; the page opens on the console.
                                                             check_switch
- The form as a person meets it: the focus after every action (a market
  chosen by click and by arrow keys, Enter moving to the next field), the
  phone keyboards (inputmode), text 16 px at least, targets 44 px at least,
  every field named by its label, every Latin word marked English and no
  Chinese marked so; the answers said once typing pauses, not at every key.
                                                     check_form_promises
- axe-core, every rule, on the form at 900 px and on a 360 px phone.
                                                                check_axe
- The market in the accessibility tree: its two radio buttons in one group
  named 市场 (market).                                    check_market_group
- Answers later than the announcement's pause (the runs held back past it)
  said once when they come; a refusal that overtakes a held run said, the
  run's answers never.                               check_late_answers_said
- Printed, to read: from a key to its answer painted (median and worst,
  frames), and the time to the break-even price. Kept in --work-dir (the
  README's pictures): both views at phone size, console_360.png and
  form_360.png.

    form_test.py --page tradecalc.html --reference NATIVE_PROGRAM
                 --axe node_modules/axe-core/axe.min.js --work-dir DIR
"""

import argparse
import os
import pathlib
import random
import re
import statistics
import sys
import time
from decimal import Decimal, InvalidOperation

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "cross"))
import generate_trades  # noqa: E402
from browser_test import WAIT_SECONDS, Page, color_scheme, report, run_checks, start_browser, viewport  # noqa: E402
# The page's bound on the break-even price in cents, the pause in typing (ms)
# after which the answers are said, the share counts the form takes, and
# how it writes a price and reads a profit: the page's own, from its module.
from form_rules import (ANNOUNCE_PAUSE_MS, HIGHEST_CENTS, SHARE_COUNT, cents_text, cents_texts,  # noqa: E402
                        profits_not_negative)
from native_wait import output_at_end, output_when_waiting  # noqa: E402
from page_audit_test import HOLD_RUNS, RUN_AXE, AccessibilityTree, ax_property, name, read_axe, role  # noqa: E402
from promises_test import soft_enter  # noqa: E402

FIELDS = ("buy", "sell", "shares")
EXAMPLE = ("1", "7.04", "7.25", "1000")


def gbk(text):
    return text.encode("gbk", errors="replace")


# ---- The native program ---------------------------------------------------------

class Native:
    """The native program's answers, many passes in one run."""

    def __init__(self, program):
        self.program = program
        self.prompt = output_when_waiting(program, b"")
        self.banner = output_when_waiting(program, b"1\n")[len(self.prompt):]

    def passes(self, inputs):
        """What each pass wrote after its banner for `inputs`, a list of
        (market, trade line) typed one after another, as text; None for a
        run whose output is not one whole pass each."""
        data = b"".join(market.encode() + b"\n" + gbk(line) + b"\n" for market, line in inputs)
        output, _ = output_at_end(self.program, data)
        parts = output.split(self.prompt)
        if len(parts) != len(inputs) + 2 or parts[0] or parts[-1]:
            return None
        if not all(part.startswith(self.banner) for part in parts[1:-1]):
            return None
        return [part[len(self.banner):].decode("gbk") for part in parts[1:-1]]

    def answers(self, trades):
        """The three lines for each (market, buy, sell, shares)."""
        found = self.passes([(market, "%s,%s,%s" % (buy, sell, shares)) for market, buy, sell, shares in trades])
        if found is None:
            raise AssertionError("the native program did not answer every generated trade in one pass")
        return found


# ---- The form in the browser ------------------------------------------------------

STATE = """
    const value = (id) => document.getElementById(id);
    const note = (id) => value(id + '-note');
    return {
      busy: value('answers').getAttribute('aria-busy'),
      result: value('result').textContent,
      breakEven: value('break-even').textContent,
      status: value('form-status').textContent,
      market: document.querySelector('input[name=market]:checked').value,
      fields: ['buy', 'sell', 'shares'].map((id) => value(id).value),
      invalid: ['buy', 'sell', 'shares'].map((id) => value(id).getAttribute('aria-invalid')),
      notes: ['buy', 'sell', 'shares'].map((id) => note(id).textContent),
      described: ['buy', 'sell', 'shares'].map((id) => value(id).getAttribute('aria-describedby')),
      focus: document.activeElement.id || document.activeElement.tagName,
    };
"""

# Every answer that is on the page, and the inputs beside it at that moment:
# recorded as each change is made, for the test to check afterwards.
WATCH_ANSWERS = """
    window.shownAnswers = [];
    const result = document.getElementById('result');
    new MutationObserver(() => {
      if (result.textContent === '') return;
      window.shownAnswers.push([document.querySelector('input[name=market]:checked').value,
                                ...['buy', 'sell', 'shares'].map((id) => document.getElementById(id).value),
                                result.textContent]);
    }).observe(result, {childList: true, characterData: true, subtree: true});
"""


class Form:
    def __init__(self, driver, url, phone=False):
        self.driver = driver
        self.phone = phone
        # A fresh page: the same address with its fragment would only move
        # within the page already open.
        driver.get("about:blank")
        driver.get(url + "#form")
        self.settle()

    def settle(self):
        """Waits until the answers for the form as it stands are shown (or
        none are due)."""
        WebDriverWait(self.driver, WAIT_SECONDS, poll_frequency=0.005).until(
            lambda d: d.execute_script("return document.getElementById('answers').ariaBusy") == "false")
        return self.state()

    def state(self):
        return self.driver.execute_script(STATE)

    def center(self, element_id):
        """The middle of the element, scrolled into view, once the page has
        stopped scrolling (Space on a page scrolls it smoothly)."""
        return self.driver.execute_async_script("""
            const [id, done] = arguments;
            const element = document.getElementById(id);
            let last = null;
            const look = () => {
              element.scrollIntoView({block: 'center', behavior: 'instant'});
              const box = element.getBoundingClientRect();
              const now = [box.left + box.width / 2, box.top + box.height / 2];
              if (last !== null && now[0] === last[0] && now[1] === last[1]) done(now);
              else { last = now; requestAnimationFrame(look); }
            };
            look();""", element_id)

    def press(self, element_id):
        """A click, or on a phone a tap, in the middle of the element."""
        x, y = self.center(element_id)
        if self.phone:
            # The browser makes a click of the tap a moment later: the keys
            # wait for it, or it would move the caret under them.
            self.driver.execute_script("""
                window.tapClicked = false;
                addEventListener('click', () => { window.tapClicked = true; }, {once: true, capture: true});""")
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                "type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
            WebDriverWait(self.driver, WAIT_SECONDS, poll_frequency=0.005).until(
                lambda d: d.execute_script("return window.tapClicked"))
        else:
            actions = ActionBuilder(self.driver, duration=0)
            actions.pointer_action.move_to_location(round(x), round(y)).pointer_down().pointer_up()
            actions.perform()

    def choose_market(self, market):
        self.press("market-" + market)

    def type_trade(self, market, buy, sell, shares, by_keys=True):
        """The market chosen, then the buy field pressed and each field's
        old text deleted and the new typed, moving on to the next field by
        Tab (on a phone by its keyboard's Enter, "next"). With `by_keys`
        false, a field's text comes in one piece, as from a phone's
        keyboard (its suggestions, its paste) or an input method."""
        # On a phone the market is tapped every time (the choice, made or
        # not): a tap on the buy price straight after the keyboard's text
        # went to the share count leaves the field taking no text under
        # the browser's touch emulation.
        if self.phone or self.state()["market"] != market:
            self.choose_market(market)
        self.press("buy")
        if self.phone:
            self.type_on_phone((buy, sell, shares))
            return self.settle()
        for index, text in enumerate((buy, sell, shares)):
            chain = ActionChains(self.driver, duration=0)
            if index:
                chain.send_keys(Keys.TAB)
            chain.key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL).send_keys(Keys.BACKSPACE)
            if text and by_keys:
                chain.send_keys(text)
            chain.perform()
            if text and not by_keys:
                self.driver.execute_cdp_cmd("Input.insertText", {"text": text})
        return self.settle()


    def type_on_phone(self, texts):
        """A phone's keyboard, in the field the tap focused: each field's
        text replaces what it held as the keyboard's suggestion does (a
        composition over the old text, then committed), and its Enter
        ("next") moves to the next field. Under the browser's touch
        emulation the first field may not yet take the text just after
        the tap: it is given again until it holds it."""
        WebDriverWait(self.driver, WAIT_SECONDS, poll_frequency=0.005).until(
            lambda d: d.execute_script("return document.activeElement.id") == "buy")
        for index, text in enumerate(texts):
            if index:
                soft_enter(self.driver)
            for _ in range(20):
                old = self.driver.execute_script("return document.activeElement.value")
                if old == text:
                    break
                self.driver.execute_cdp_cmd("Input.imeSetComposition", {
                    "text": text, "selectionStart": len(text), "selectionEnd": len(text),
                    "replacementStart": 0, "replacementEnd": len(old)})
                self.driver.execute_cdp_cmd("Input.insertText", {"text": text})
                if index:
                    break
                time.sleep(0.02)


# Whether a box of the page (a DOMRect) is on screen whole, and what is
# drawn at its middle is the element `target` or inside it: nothing covers it.
VISIBLE = """
    const visible = (box, target) => {
      if (box.top < -0.5 || box.bottom > innerHeight + 0.5 || box.left < -0.5 || box.right > innerWidth + 0.5)
        return false;
      const hit = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
      return hit !== null && (hit === target || target.contains(hit));
    };
"""

# Whether the answers and the break-even price stand in view, once the
# answers for the form as it stands are in: a promise of the problems. Each
# must be on screen whole and not under anything else, and so must the
# field that has the focus.
ANSWERS_IN_VIEW = VISIBLE + """
    const answers = document.getElementById('answers');
    const look = () => {
      const problems = [];
      for (const id of ['result', 'break-even']) {
        const element = document.getElementById(id);
        const range = document.createRange();
        range.selectNodeContents(element);
        const boxes = [...range.getClientRects()].filter((box) => box.width > 0);
        if (boxes.length === 0) problems.push('no ' + id + ' shown');
        else if (!boxes.every((box) => visible(box, element)))
          problems.push('the ' + id + ' ' + JSON.stringify(element.textContent.slice(0, 30)) + ' is not all in view');
      }
      const field = document.activeElement;
      if (!visible(field.getBoundingClientRect(), field)) problems.push('the field typed in is not in view');
      return problems;
    };
    return new Promise((resolve) => {
      const wait = () => {
        if (answers.getAttribute('aria-busy') === 'false') requestAnimationFrame(() => resolve(look()));
        else setTimeout(wait, 5);
      };
      wait();
    });
"""


def break_even_shown(text):
    """The cents of the break-even price the page shows, None for "none",
    or the text when it is neither."""
    found = re.search(r"(\d+)\.(\d\d)$", text)
    if found:
        return int(found.group(1)) * 100 + int(found.group(2))
    if "没有" in text and "none" in text:
        return None
    return text


# ---- 1. What counts as one number -----------------------------------------------------

# (field, text): what a person might type; the table holds numbers the
# program reads whole and texts it does not.
GRAMMAR_CASES = [
    ("buy", "7.04"), ("buy", "-3"), ("buy", "+7.04"), ("buy", ".5"), ("buy", "5."), ("buy", "1e30"),
    ("buy", "1E3"), ("buy", "7.04e+0"), ("buy", "704e-2"), ("buy", "-.5e1"), ("buy", "  7.04"),
    ("buy", "007.04"), ("buy", "0"), ("buy", "1e39"), ("sell", "7.25"), ("sell", " 7.25"),
    ("shares", "1000"), ("shares", "-3"), ("shares", "0"), ("shares", "1e3"), ("shares", "1000  "),
    ("shares", "  +1000"), ("shares", "10000e-1"),
    # What the program does not take whole as the field.
    ("buy", ""), ("buy", "   "), ("buy", "7,04"), ("buy", "7.04 7.25"), ("buy", "abc"), ("buy", "7.04x"),
    ("buy", "７.０４"), ("buy", "7。04"), ("buy", "1e"), ("buy", "1e+"), ("buy", "+"), ("buy", "-"),
    ("buy", "."), ("buy", "7.04 "), ("buy", "inf"), ("buy", "nan"), ("buy", "0x10"), ("buy", "7..04"),
    ("buy", "1e5e"), ("sell", "7,25"), ("sell", "7.25 "), ("sell", "买"), ("sell", "e5"),
    ("shares", ""), ("shares", "1000.5"), ("shares", "1000."), ("shares", "1,000"), ("shares", "10 00"),
    ("shares", "１０００"), ("shares", "1e"), ("shares", "1e3.5"), ("shares", "1000x"), ("shares", "abc"),
    # What a Chinese input method types in full-width mode, and the Unicode
    # spaces a paste brings: none is a blank or a point to the program.
    ("buy", "\u30007.04"), ("sell", "7.25\u3000"), ("shares", "1000\u3000"), ("shares", "\u30001000"),
    ("buy", "7．04"), ("sell", "7，25"), ("shares", "1000。"), ("buy", "＋7.04"), ("sell", "7.2５"),
    ("buy", "\u00a07.04"), ("sell", "7.25\u202f"), ("shares", "\ufeff1000"), ("shares", "1000\u2009"),
    ("buy", "7\u200b.04"), ("buy", "\u3000"),
]

# Two passes before the one tried, with different numbers: a field the
# tried line does not store keeps one of these, and its answers show it.
POISONS = (("1", "1.23", "4.56", "789"), ("2", "9.87", "6.54", "321"))
SENTINEL = ("1", "7.04,7.25,1000")


def plain_spelling(text):
    """The number `text` as a plain decimal, without sign "+", exponent or
    blanks; None where it is not a number at all."""
    try:
        value = Decimal(text.strip(" "))
    except InvalidOperation:
        return None
    if not value.is_finite():
        return None
    return format(value, "f")


def whole_answers(native, market, field, text):
    """The native program's lines for the trade with `text` in `field` and
    the example's numbers in the others, if it takes `text` whole as that
    field: a whole pass after either poison, the same lines after both;
    else None."""
    values = dict(zip(FIELDS, EXAMPLE[1:]))
    values[field] = text
    line = ",".join(values[name] for name in FIELDS)
    found = []
    for poison in POISONS:
        passes = native.passes([(poison[0], ",".join(poison[1:])), (market, line), SENTINEL])
        if passes is None:
            return None
        found.append(passes[1])
    return found[0] if found[0] == found[1] else None


def check_grammar(url, native, driver):
    failures = 0
    form = Form(driver, url)
    tree_checked = False
    for field, text in GRAMMAR_CASES:
        problems = []
        values = dict(zip(FIELDS, EXAMPLE[1:]))
        values[field] = text
        state = form.type_trade("1", values["buy"], values["sell"], values["shares"])
        index = FIELDS.index(field)
        if state["fields"][index] != text:
            problems.append("the field holds %r after typing" % state["fields"][index])
        refused = state["invalid"][index] == "true"
        whole = whole_answers(native, "1", field, text)
        if not refused:
            plain = plain_spelling(text)
            expected = whole_answers(native, "1", field, plain) if plain is not None else None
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
            if on_purpose and (whole is None or whole != whole_answers(native, "1", field, plain_spelling(text))):
                problems.append("a share count with a point: the form refuses it on purpose, yet the "
                                "program does not read it as %s" % plain_spelling(text))
            if state["result"] or state["breakEven"] or state["busy"] != "false":
                problems.append("an answer beside it: %r %r" % (state["result"], state["breakEven"]))
            note = state["notes"][index]
            if not re.search(r"[\u4e00-\u9fff]", note) or not re.search(r"\([a-z][a-z ,:\".-]+\)$", note):
                problems.append("the message beside it is %r, not Chinese with English after it" % note)
            if state["described"][index] != field + "-note":
                problems.append("the field is described by %r, not its message" % state["described"][index])
            english = driver.execute_script(
                "return [...document.getElementById(arguments[0]).querySelectorAll('[lang=en]')]"
                ".map((e) => e.textContent).join('')", field + "-note")
            if not english or english not in note:
                problems.append("the message's English is not marked English")
            if not tree_checked:
                # Once: the screen reader's view of a refused field.
                tree = AccessibilityTree(driver)
                node = tree.of_element(field)
                said = (node or {}).get("description", {}).get("value", "")
                if ax_property(node, "invalid") in (None, "false") or said.strip() != note.strip():
                    problems.append("a screen reader hears invalid=%r, described %r"
                                    % (ax_property(node, "invalid"), said))
                tree_checked = True
        failures += report("%s %r: %s" % (field, text, "refused" if refused else "taken"), problems)
    return failures


# ---- 2. Generated trades ---------------------------------------------------------------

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


def break_even_problems(native, trade, shown):
    """How the break-even price shown for `trade` disagrees with the native
    program's profits: at it not a loss, every cent down to a yuan below it a
    loss; for "none", a loss from 0.01 to 1.00, at every yuan, and over the
    last yuan below the bound."""
    market, buy, _, shares = trade
    if isinstance(shown, str):
        return ["break-even shown as %r" % shown]
    if shown is None:
        cents = list(range(1, 101)) + list(range(100, HIGHEST_CENTS + 1, 100)) + \
            list(range(HIGHEST_CENTS - 99, HIGHEST_CENTS + 1))
        # Too many passes for one look at each here: every yuan over the
        # first 1,000, then every 100 yuan.
        cents = sorted(set(c for c in cents if c <= 100000 or c % 10000 == 0 or c > HIGHEST_CENTS - 100))
        profits = native.answers([(market, buy, text, shares) for text in cents_texts(cents)])
        good = [c for c, ok in zip(cents, profits_not_negative(profits)) if ok]
        return ["none shown, but the program's profit at %s is not negative" % cents_text(good[0])] if good else []
    cents = list(range(max(1, shown - 100), shown + 1))
    profits = native.answers([(market, buy, text, shares) for text in cents_texts(cents)])
    counted = profits_not_negative(profits)
    problems = []
    if not counted[-1]:
        problems.append("at %s the profit is %r" % (cents_text(shown), profits[-1].split("\n")[-2]))
    below = [c for c, ok in zip(cents[:-1], counted[:-1]) if ok]
    if below:
        problems.append("%s shown, but at %s the profit is not negative" % (cents_text(shown), cents_text(below[-1])))
    return problems


def check_generated(url, native, driver, count, seed, break_even_every, keyed):
    """The trades split over 900 px and a 360 px phone, light and dark; the
    first `keyed` of each part typed key by key at 900 px, the rest a
    field's text at a time."""
    failures = 0
    trades = generated_trades(count, seed)
    expected = native.answers(trades)
    settings = [(900, 1000, False, "light"), (900, 1000, False, "dark"),
                (360, 740, True, "light"), (360, 740, True, "dark")]
    # A phone's typing takes longer here (taps, compositions): it gets
    # fewer of the trades.
    shares_of = [0.32, 0.32, 0.18, 0.18]
    bounds = [round(sum(shares_of[:k]) * len(trades)) for k in range(len(settings) + 1)]
    for number, (width, height, phone, scheme) in enumerate(settings):
        part = list(range(bounds[number], bounds[number + 1]))
        problems = []
        with viewport(driver, width, height, phone), color_scheme(driver, scheme):
            form = Form(driver, url, phone)
            driver.execute_script(WATCH_ANSWERS)
            started = time.monotonic()
            for count, index in enumerate(part):
                state = form.type_trade(*trades[index], by_keys=count < keyed)
                if state["fields"] != list(trades[index][1:]) or state["market"] != trades[index][0]:
                    problems.append("trade %r: the form holds %r %r" % (trades[index], state["market"], state["fields"]))
                    continue
                if any(state["invalid"]) or state["result"] != expected[index]:
                    problems.append("trade %r: shown %r (refused %r), the native program's %r" % (
                        trades[index], state["result"], state["notes"], expected[index]))
                if index % break_even_every == 0 or index < len(PINNED) or trades[index][3] in ("0", "-0"):
                    problems += ["trade %r: %s" % (trades[index], problem) for problem in
                                 break_even_problems(native, trades[index], break_even_shown(state["breakEven"]))]
            seconds = time.monotonic() - started
            shown = driver.execute_script("return window.shownAnswers")
        # Every answer ever shown, against the inputs beside it then.
        native_shown = native.answers([tuple(entry[:4]) for entry in shown]) if shown else []
        stale = [entry for entry, lines in zip(shown, native_shown) if entry[4] != lines]
        if stale:
            problems.append("%d answers shown beside inputs they do not belong to, the first %r"
                            % (len(stale), stale[0]))
        failures += report("%d generated trades typed at %d px, %s (%.0f s; %d answers seen)" % (
            len(part), width, scheme, seconds, len(shown)), problems[:10])
    return failures


# ---- 3. The switch ---------------------------------------------------------------------

VIEW = """
    return {
      console: !document.getElementById('console-view').hidden,
      form: !document.getElementById('form-view').hidden,
      hash: location.hash,
      current: [...document.querySelectorAll('nav a[aria-current]')].map((a) => a.id),
      focus: document.activeElement.id || document.activeElement.tagName,
      formShown: document.getElementById('buy').getClientRects().length > 0,
      lineShown: document.getElementById('line').getClientRects().length > 0,
    };
"""


def view_problems(driver, shown, when):
    """How the page fails to show the view `shown` within a second (the
    address changes at once, the page hears of it in a task after)."""
    deadline = time.monotonic() + 1
    while True:
        state = driver.execute_script(VIEW)
        if state["form"] == (shown == "form") or time.monotonic() > deadline:
            break
        time.sleep(0.01)
    problems = []
    visible = "form" if state["form"] and state["formShown"] else "console" if state["lineShown"] else "none"
    if visible != shown or state["console"] == state["form"]:
        problems.append("%s: the %s shows, not the %s" % (when, visible, shown))
    if state["current"] != ["show-" + shown]:
        problems.append("%s: marked current: %r" % (when, state["current"]))
    if (state["hash"] == "#form") != (shown == "form"):
        problems.append("%s: the address ends %r" % (when, state["hash"]))
    return problems, state


def check_switch(url, driver):
    failures = 0
    problems = []
    Page(driver, url)
    found, state = view_problems(driver, "console", "opened")
    problems += found
    if state["focus"] != "line":
        problems.append("opened: the focus is on %r, not the console's line" % state["focus"])
    failures += report("the page opens on the console", problems)

    problems = []
    # From the line, back to the switch and on it, by keys alone.
    ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
    ActionChains(driver).send_keys(Keys.ENTER).perform()
    found, state = view_problems(driver, "form", "Shift+Tab, Enter")
    problems += found
    if state["focus"] != "show-form":
        problems.append("after Enter on the switch the focus is on %r" % state["focus"])
    ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).send_keys(Keys.ENTER).perform()
    found, state = view_problems(driver, "console", "Shift+Tab, Enter again")
    problems += found
    ActionChains(driver).send_keys(Keys.TAB).send_keys(" ").perform()
    problems += view_problems(driver, "console", "Tab, Space (a link does not follow Space)")[0]
    failures += report("the switch by keyboard", problems)

    problems = []
    form = Form.__new__(Form)
    form.driver, form.phone = driver, False
    form.press("show-form")
    problems += view_problems(driver, "form", "clicked")[0]
    driver.back()
    problems += view_problems(driver, "console", "Back")[0]
    failures += report("the switch by click, and Back", problems)

    problems = []
    with viewport(driver, 360, 740, True):
        Page(driver, url)  # the page opened afresh at a phone's size
        form.phone = True
        form.press("show-form")
        time.sleep(0.2)
        problems += view_problems(driver, "form", "tapped")[0]
        form.press("show-console")
        time.sleep(0.2)
        problems += view_problems(driver, "console", "tapped again")[0]
    failures += report("the switch by tap on a phone", problems)

    problems = []
    form = Form(driver, url)
    found, state = view_problems(driver, "form", "opened at #form")
    problems += found
    if state["focus"] != "buy":
        problems.append("opened at #form the focus is on %r, not the buy price" % state["focus"])
    state = form.state()
    if state["result"] != native_example_lines or "保本卖出价" not in state["breakEven"]:
        problems.append("opened at #form the answers are %r %r" % (state["result"], state["breakEven"]))
    failures += report("#form in the address opens the form, focused, with the example's answers", problems)
    return failures


native_example_lines = None


# ---- 4. The form's promises to the person ---------------------------------------------

LOOK = """
    const view = document.getElementById('form-view');
    const problems = [];
    // Text: every character drawn in the form view, and the switch, 16 px at least.
    const walker = document.createTreeWalker(document.querySelector('main'), NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      const element = node.parentElement;
      if (node.data.trim() === '' || element.getClientRects().length === 0) continue;
      if (!view.contains(element) && !element.closest('nav')) continue;
      if (element.closest('.visually-hidden')) continue;
      const size = parseFloat(getComputedStyle(element).fontSize);
      if (size < 16) problems.push('text ' + JSON.stringify(node.data.trim().slice(0, 20)) + ' at ' + size + ' px');
      // Language: Latin words marked English, Chinese not.
      const english = element.closest('[lang]').lang === 'en';
      if (/[A-Za-z]{2}/.test(node.data) && !english) problems.push('English not marked: ' + JSON.stringify(node.data.trim()));
      if (/[\\u4e00-\\u9fff]/.test(node.data) && english) problems.push('Chinese marked English: ' + JSON.stringify(node.data.trim()));
    }
    // Targets: what a finger presses, 44 px at least each way, and the
    // press at its middle reaching it.
    const targets = [...document.querySelectorAll('nav a, #form-view label.choice, #form-view input[type=text]')];
    for (const target of targets) {
      const box = target.getBoundingClientRect();
      if (box.width < 44 || box.height < 44)
        problems.push('target ' + (target.id || target.textContent.trim()) + ' ' + Math.round(box.width) + 'x' + Math.round(box.height));
    }
    // The phone's keyboard for each field.
    const modes = {buy: 'decimal', sell: 'decimal', shares: 'numeric'};
    for (const [id, mode] of Object.entries(modes)) {
      const field = document.getElementById(id);
      if (field.inputMode !== mode) problems.push(id + ' opens the ' + (field.inputMode || 'text') + ' keyboard');
      if (field.autocomplete !== 'off') problems.push(id + ' offers autocomplete');
    }
    // Nothing runs off the side of a phone.
    if (document.documentElement.scrollWidth > innerWidth) problems.push('the page is wider than the screen');
    return problems;
"""

# Records when the polite region's text changes, and what it says.
WATCH_ANNOUNCER = """
    window.announced = [];
    window.lastInput = null;
    if (window.watchingAnnouncer) return;
    window.watchingAnnouncer = true;
    document.getElementById('trade-form').addEventListener('input', () => { window.lastInput = performance.now(); });
    const region = document.getElementById('announce');
    new MutationObserver(() => window.announced.push([performance.now(), region.textContent]))
      .observe(region, {childList: true, characterData: true, subtree: true});
"""


def check_form_promises(url, native, driver):
    failures = 0
    for width, height, phone in ((900, 1000, False), (360, 740, True)):
        with viewport(driver, width, height, phone):
            form = Form(driver, url, phone)
            failures += report("the form at %d px: text, languages, targets, keyboards" % width,
                               driver.execute_script(LOOK))

    problems = []
    form = Form(driver, url)
    tree = AccessibilityTree(driver)
    for field, label in (("buy", "买入价 (buy price)"), ("sell", "卖出价 (sell price)"), ("shares", "股数 (shares)")):
        if name(tree.of_element(field)).strip() != label:
            problems.append("the %s field is named %r" % (field, name(tree.of_element(field))))
    live = tree.of_element("announce")
    if ax_property(live, "live") != "polite":
        problems.append("the answers' region is live=%r, not polite" % ax_property(live, "live"))
    failures += report("the fields named by their labels, the answers said politely", problems)

    # Focus after each action, and each action's effect.
    problems = []
    form.press("market-2")
    state = form.settle()
    if state["focus"] != "market-2" or state["market"] != "2":
        problems.append("a click on Shenzhen: market %s, the focus on %r" % (state["market"], state["focus"]))
    ActionChains(driver).send_keys(Keys.ARROW_LEFT).perform()
    state = form.settle()
    if state["focus"] != "market-1" or state["market"] != "1":
        problems.append("the left arrow: market %s, the focus on %r" % (state["market"], state["focus"]))
    if state["result"] != native_example_lines:
        problems.append("back on Shanghai the answer is %r" % state["result"])
    ActionChains(driver).send_keys(Keys.TAB).perform()
    state = form.state()
    if state["focus"] != "buy":
        problems.append("Tab from the market: the focus on %r, not the buy price" % state["focus"])
    ActionChains(driver).send_keys(Keys.ENTER).perform()
    if form.state()["focus"] != "sell":
        problems.append("Enter in the buy price: the focus on %r, not the sell price" % form.state()["focus"])
    ActionChains(driver).send_keys(Keys.ENTER).send_keys(Keys.ENTER).perform()
    state = form.state()
    if state["focus"] != "shares" or driver.execute_script("return location.hash") != "#form":
        problems.append("Enter in the share count: the focus on %r, the address %r"
                        % (state["focus"], driver.execute_script("return location.href")))
    form.press("sell")
    if form.state()["focus"] != "sell":
        problems.append("a click on the sell price: the focus on %r" % form.state()["focus"])
    failures += report("the focus after each action on the form", problems)

    # Said once typing pauses: keys 150 ms apart, then a pause.
    problems = []
    form = Form(driver, url)
    time.sleep(ANNOUNCE_PAUSE_MS / 1000 + 0.3)
    driver.execute_script(WATCH_ANNOUNCER)
    form.press("sell")
    driver.execute_script("document.getElementById('sell').select()")
    for key in "7.31":
        ActionChains(driver).send_keys(key).perform()
        time.sleep(0.15)
    time.sleep(ANNOUNCE_PAUSE_MS / 1000 + 0.5)
    announced, typed_at = driver.execute_script("return [window.announced, window.lastInput]")
    state = form.state()
    if len(announced) != 1:
        problems.append("said %d times while typing 7.31 and pausing: %r" % (len(announced), announced))
    elif announced[0][0] < typed_at + ANNOUNCE_PAUSE_MS - 200:
        problems.append("said %.0f ms after the last key, before the pause" % (announced[0][0] - typed_at))
    elif re.sub(r"\s", "", state["result"] + state["breakEven"]) != re.sub(r"\s", "", announced[0][1]):
        problems.append("said %r, shown %r %r" % (announced[0][1], state["result"], state["breakEven"]))
    driver.execute_script(WATCH_ANNOUNCER)
    ActionChains(driver).send_keys(",").perform()
    time.sleep(ANNOUNCE_PAUSE_MS / 1000 + 0.5)
    announced = driver.execute_script("return window.announced")
    if len(announced) != 1 or "逗号" not in announced[-1][1]:
        problems.append("a comma typed: said %r, not the message" % announced)
    failures += report("the answers said once typing pauses, not at each key; a refusal said too", problems)
    return failures


# The market's question and its two answers, as a screen reader names them.
MARKET_GROUP = "市场 (market)"
MARKET_CHOICES = {"market-1": "上海 (Shanghai)", "market-2": "深圳 (Shenzhen)"}


def check_market_group(url, driver):
    """In Chromium's accessibility tree, the market's two choices are radio
    buttons inside one group named 市场 (market), so that a screen reader
    says the question with each choice. Catches choices that are no longer
    a group (a fieldset turned into a plain box), a group that lost its
    name (the legend gone or made a plain text) and a choice left outside
    the group."""
    Form(driver, url)
    tree = AccessibilityTree(driver)
    parents = {child: node["nodeId"] for node in tree.by_id.values() for child in node.get("childIds", [])}

    def group_of(node):
        """The nearest group above `node` in the tree, or None."""
        at = parents.get(node["nodeId"]) if node else None
        while at is not None and role(tree.by_id.get(at)) != "group":
            at = parents.get(at)
        return tree.by_id.get(at) if at is not None else None

    problems = []
    groups = []
    for choice, label in MARKET_CHOICES.items():
        node = tree.of_element(choice)
        if role(node) != "radio" or " ".join(name(node).split()) != label:
            problems.append("%s is %s named %r, not a radio button named %r" % (choice, role(node), name(node), label))
        group = group_of(node)
        groups.append(group["nodeId"] if group else None)
        if group is None:
            problems.append("%s is in no group" % choice)
        elif " ".join(name(group).split()) != MARKET_GROUP:
            problems.append("%s is in a group named %r, not %r" % (choice, name(group), MARKET_GROUP))
    if len(set(groups)) != 1:
        problems.append("the two choices are not in one group")
    return report("the market's two choices: radio buttons in one group named %s, in the accessibility tree"
                  % MARKET_GROUP, problems)


def check_late_answers_said(url, driver):
    """Answers that come after the pause in typing (a slow phone: the runs
    held back until well after it) are said once, when they come, and not
    before; a field refused while a run is held back is said at the pause,
    and the answers of the run it overtook are never said. Catches a form
    that says answers only if they are in by the end of the pause, one that
    says them twice, and one that says a run's answers that no longer
    belong to the form."""
    problems = []
    form = Form(driver, url)
    time.sleep(ANNOUNCE_PAUSE_MS / 1000 + 0.3)
    form.press("sell")
    driver.execute_script("document.getElementById('sell').select()")
    driver.execute_script(WATCH_ANNOUNCER)
    driver.execute_script(HOLD_RUNS)
    ActionChains(driver).send_keys("7.31").perform()
    time.sleep(ANNOUNCE_PAUSE_MS / 1000 * 2)
    early = driver.execute_script("return window.announced")
    if early:
        problems.append("said before the answers came: %r" % early)
    released_at = driver.execute_script("window.releaseRuns(); return performance.now()")
    state = form.settle()
    time.sleep(ANNOUNCE_PAUSE_MS / 1000 + 0.3)
    announced = driver.execute_script("return window.announced")
    shown = re.sub(r"\s", "", state["result"] + state["breakEven"])
    if not state["result"] or "保本卖出价" not in state["breakEven"]:
        problems.append("after the runs came, the form shows %r %r" % (state["result"], state["breakEven"]))
    if len(announced) != 1:
        problems.append("answers that came after the pause said %d times: %r" % (len(announced), announced))
    elif announced[0][0] < released_at or re.sub(r"\s", "", announced[0][1]) != shown:
        problems.append("said %r at %.0f ms, the runs let go at %.0f ms; shown %r"
                        % (announced[0][1], announced[0][0], released_at, shown))

    # A refusal that overtakes a run held back: its message is said.
    driver.execute_script(WATCH_ANNOUNCER)
    driver.execute_script(HOLD_RUNS)
    ActionChains(driver).send_keys("1").perform()
    ActionChains(driver).send_keys(",").perform()
    time.sleep(ANNOUNCE_PAUSE_MS / 1000 + 0.5)
    driver.execute_script("window.releaseRuns()")
    form.settle()
    time.sleep(ANNOUNCE_PAUSE_MS / 1000 + 0.3)
    announced = driver.execute_script("return window.announced")
    note = form.state()["notes"][1]
    if len(announced) != 1 or not note or re.sub(r"\s", "", note) not in re.sub(r"\s", "", announced[0][1]):
        problems.append("a comma typed while a run was held back: said %r, the message %r" % (announced, note))
    return report("answers later than the pause said once when they come; a refusal that overtakes a run said",
                  problems)


# ---- 5. axe-core -------------------------------------------------------------------------

def check_axe(url, driver, axe_source):
    failures = 0
    for width, height, phone in ((900, 1000, False), (360, 740, True)):
        with viewport(driver, width, height, phone):
            form = Form(driver, url, phone)
            form.type_trade("2", "7.04", "7,25", "1000")  # a message beside a field, too
            driver.execute_cdp_cmd("Runtime.evaluate", {"expression": axe_source})
            results = driver.execute_async_script(RUN_AXE)
        problems = []
        if "error" in results:
            problems.append(results["error"])
        else:
            for violation in results["violations"]:
                problems.append("%s (%s): %s; %s" % (violation["id"], violation["impact"], violation["help"],
                                                      "; ".join(violation["nodes"][:3])))
            not_run = sorted(set(results["rules"]) - set(results["ran"]))
            if not_run:
                problems.append("rules not run: " + ", ".join(not_run))
        failures += report("axe-core on the form at %d px" % width, problems)
    return failures


# ---- Speed, and the pictures -------------------------------------------------------------

# Times from each key (its event's time stamp) to the first frame after its
# answer is on the page, and how many frames began between them.
TIME_KEYS = """
    window.keyTimes = [];
    let keyAt = null;
    let frames = 0;
    const countFrames = () => { ++frames; requestAnimationFrame(countFrames); };
    requestAnimationFrame(countFrames);
    document.getElementById('sell').addEventListener('keydown', (event) => {
      keyAt = event.timeStamp;
      frames = 0;
    });
    new MutationObserver(() => {
      if (keyAt === null || document.getElementById('result').textContent === '') return;
      const at = keyAt;
      keyAt = null;
      requestAnimationFrame((now) => window.keyTimes.push([now - at, frames]));
    }).observe(document.getElementById('result'), {childList: true, characterData: true, subtree: true});
"""

TIME_BREAK_EVEN = """
    const [buy, done] = arguments;
    const box = document.getElementById('break-even');
    const field = document.getElementById('buy');
    const started = performance.now();
    const observer = new MutationObserver(() => {
      if (box.textContent === '') return;
      observer.disconnect();
      done(performance.now() - started);
    });
    observer.observe(box, {childList: true, characterData: true, subtree: true});
    field.value = buy;
    field.dispatchEvent(new InputEvent('input', {bubbles: true}));
"""


def measure(url, driver):
    form = Form(driver, url)
    form.press("sell")
    driver.execute_script(TIME_KEYS)
    for key in "0123456789" * 3:
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyDown", "key": key, "text": key})
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", "key": key})
        form.settle()
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyDown", "key": "Backspace", "code": "Backspace",
                                                           "windowsVirtualKeyCode": 8})
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", "key": "Backspace", "code": "Backspace",
                                                           "windowsVirtualKeyCode": 8})
        form.settle()
    time.sleep(0.1)
    times = driver.execute_script("return window.keyTimes")
    milliseconds = [t for t, _ in times]
    frames = [f for _, f in times]
    print("     key to answer painted: median %.1f ms, worst %.1f ms over %d keys; in the first frame after "
          "the key %d times, the second %d" % (statistics.median(milliseconds), max(milliseconds), len(times),
                                               frames.count(0) + frames.count(1), frames.count(2)))
    break_even = [driver.execute_async_script(TIME_BREAK_EVEN, "%d.%02d" % (7 + i, i)) for i in range(20)]
    print("     break-even sell price: median %.1f ms, worst %.1f ms over %d buy prices"
          % (statistics.median(break_even), max(break_even), len(break_even)))


def keep_pictures(url, driver, work_dir):
    """Both views on a 360 x 640 phone at one pixel per CSS pixel (small
    files), the console after the worked example, the form as it opens."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 360, "height": 640, "deviceScaleFactor": 1, "mobile": True})
    try:
        page = Page(driver, url)
        for line in EXAMPLE[:1] + (",".join(EXAMPLE[1:]),):
            page.type(line + Keys.ENTER)
        driver.save_screenshot(os.path.join(work_dir, "console_360.png"))
        Form(driver, url)
        driver.execute_script("document.activeElement.blur()")
        driver.save_screenshot(os.path.join(work_dir, "form_360.png"))
    finally:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    print("ok   pictures of both views at 360 px in %s" % work_dir)


def main():
    global native_example_lines
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--axe", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--trades", type=int, default=500)
    parser.add_argument("--break-even-every", type=int, default=10,
                        help="check the break-even price on every N-th generated trade")
    parser.add_argument("--keyed", type=int, default=30,
                        help="of each part of the generated trades, type this many key by key")
    parser.add_argument("--seed", type=int, default=20261214)
    parser.add_argument("--only", help="run only the check of this name (no timings, no pictures)")
    args = parser.parse_args()

    os.makedirs(args.work_dir, exist_ok=True)
    url = pathlib.Path(args.page).resolve().as_uri()
    native = Native(args.reference)
    native_example_lines = native.answers([EXAMPLE])[0]
    axe_source = read_axe(args.axe)
    if axe_source is None:
        return 1
    checks = [
        ("switch", lambda driver: check_switch(url, driver)),
        ("grammar", lambda driver: check_grammar(url, native, driver)),
        ("promises", lambda driver: check_form_promises(url, native, driver)),
        ("axe-core", lambda driver: check_axe(url, driver, axe_source)),
        ("market group", lambda driver: check_market_group(url, driver)),
        ("late answers", lambda driver: check_late_answers_said(url, driver)),
        ("generated trades", lambda driver: check_generated(url, native, driver, args.trades, args.seed,
                                                            args.break_even_every, args.keyed)),
    ]
    driver = start_browser(900, 1000)
    try:
        failures = run_checks(driver, checks, args.only)
        if not args.only:
            measure(url, driver)
            keep_pictures(url, driver, args.work_dir)
    finally:
        driver.quit()
    print("%d failed" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
