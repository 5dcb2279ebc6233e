#!/usr/bin/python3
"""The page tradecalc.html in one browser engine, opened from disk and typed
into as a person types, against the native program: every check here runs
unchanged in Chromium (Blink), WebKitGTK (WebKit, as in every iPhone's
browsers) and Firefox ESR (Gecko), through engines.py.

- The screen is what a GBK console shows (native_wait.py), in the text and
  as drawn: the first prompt, the worked example and the cases of
  browser_test.py's TYPED_CASES (junk, market numbers, characters GBK
  lacks...), Backspace, and generated dialogues, good and hostile, pasted
  at once and ended by Ctrl-D.
- Enter sends the line; a paste is type-ahead with CR, LF or CR LF, into a
  line holding text (browser_test.py's EDIT_CASES but the input-method ones).
- Ctrl-D and Ctrl-Z end the input, the engine's own action for the keys
  (Firefox: Ctrl-D bookmarks, Ctrl-Z undoes) does not come; start again,
  by Enter and by a click, starts afresh.
- The focus is where the next key goes after every action: the keys that
  follow are pressed wherever the focus is.
- Text stays text: markup typed and pasted shows as GBK shows it.
- The GBK decoder: the engine's TextDecoder('gbk') on every code, against
  Python's codec, with the differences the Encoding Standard makes listed;
  the page's encoder gives each character back its code.
- The module decoded from base64 by Uint8Array.fromBase64 and by the atob
  fallback: the same bytes, and they compile.
- The form view, reached by its switch: form_test.py's generated trades
  (both markets; realistic, tiny and huge numbers, exponents) and refused
  fields typed by keys; the answers are the native program's, every answer
  ever shown belonged to the inputs beside it then, and the break-even
  price is not a loss at its cent and a loss at the cent below.
- The form's market: one group named 市场 (market) holding its two radio
  buttons, as the engine's own accessibility names them (WebDriver's
  computed role and label; in Firefox, puppeteer's ARIA queries over BiDi).
- The form's answers later than the announcement's pause (the runs held
  back past it) said once when they come; a refusal that overtakes a held
  run said, the run's answers not.
- No request leaves the page, no policy violation, no error; the policy
  allows nothing but the page's own hashed script and style and WebAssembly.
  What each engine lets a test see of this differs: see check_nothing_leaves.
- Printed: the engine's version, the first prompt's time.

What no driver but Chromium's DevTools protocol can do (touch, an input
method's composition, the colour scheme, the whole accessibility tree, screenshots
of a box) stays in browser_test.py, promises_test.py and page_audit_test.py.

A new check is a function of (engine, context) that returns its failures,
marked @check; it then runs in every engine, in the order written.

    engines_test.py --engine chromium|webkit|firefox --page tradecalc.html
                    --reference NATIVE_PROGRAM [--passes N] [--seed S]
"""

import argparse
import collections
import json
import os
import pathlib
import random
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "cross"))
import generate_trades  # noqa: E402
from browser_test import DRAWN_SCREEN, EDIT_CASES, TYPED_CASES, console_screen, difference, report  # noqa: E402
from engines import (BACKSPACE, CONTROL, CTRL_D, END, ENTER, ENGINES, LEFT, RETURN, RIGHT, TAB,  # noqa: E402
                     EngineMissing, engine)
import form_rules  # noqa: E402
import form_test  # noqa: E402  (its helpers only: the native program's answers, the generated trades)
from native_wait import output_when_waiting  # noqa: E402
from page_audit_test import HOLD_RUNS  # noqa: E402

Context = collections.namedtuple("Context", "page_url reference passes seed")
CHECKS = []


def check(function):
    """Runs `function` in every engine, after the checks written before it."""
    CHECKS.append(function)
    return function


# ---- What a person sees --------------------------------------------------------------

def screen_problems(browser, expected):
    """How the screen differs from `expected`, what a console shows: in the
    text it holds, in the text as drawn, or in what is in view."""
    problems = []
    text = browser.script("return document.getElementById('transcript').textContent")
    if text != expected:
        problems.append("screen %s" % difference(text, expected))
    drawn, layout, _ = browser.script(DRAWN_SCREEN)
    if drawn != expected:
        problems.append("screen as drawn %s" % difference(drawn, expected))
    return problems + layout


def focused(browser):
    return browser.script("const e = document.activeElement; return e === document.body ? 'nothing' : e.id")


def typed(browser, keys, expect_focus, problems, action):
    """`keys` pressed where the focus is, the page settled; the focus must
    then be on `expect_focus`."""
    browser.keys(keys)
    browser.settle()
    where = focused(browser)
    if where != expect_focus:
        problems.append("after %s the focus is on %s, not on %s" % (action, where, expect_focus))


def first_prompt(reference):
    return output_when_waiting(reference, b"").decode("gbk")


# Heard on the window after the page: whether the browser's own action for a
# key the page takes (Ctrl-D a bookmark in Firefox, Ctrl-Z undo) still comes.
KEYS_LEFT_TO_BROWSER = """
    window.keysLeftToBrowser = [];
    addEventListener('keydown', (event) => {
      if (event.ctrlKey && /^[dz]$/i.test(event.key) && !event.defaultPrevented) keysLeftToBrowser.push(event.key);
    });"""


def ended_problems(browser, status, line_left):
    """After the end of input: the status, the line shut, the focus on start
    again, the browser's own action for the key not taken."""
    problems = []
    note, enabled, left = browser.script("""
        return [document.getElementById('status').textContent, !document.getElementById('line').disabled,
                window.keysLeftToBrowser || []];""")
    if "(exit status %d)" % status not in note or enabled:
        problems.append("after the end of input: status note %r, line enabled %s" % (note, enabled))
    if left:
        problems.append("the browser's own action for %r comes too (the page did not prevent it)" % left)
    if focused(browser) != "restart":
        problems.append("after the end of input the focus is on %s, not on start again" % focused(browser))
    if line_left is not None:
        value = browser.script("return document.getElementById('line').value")
        if value != line_left:
            problems.append("after the end of input the line holds %r" % value)
    return problems


@check
def check_first_prompt_and_editing(browser, context):
    """The first prompt before any key, the focus on the line; Backspace
    edits the line before Enter sends it."""
    browser.open(context.page_url)
    first = first_prompt(context.reference)
    problems = screen_problems(browser, first)
    if focused(browser) != "line":
        problems.append("the page is ready and the focus is on %s, not on the line" % focused(browser))
    failures = report("the first prompt is on screen before any key, the focus on the line", problems)
    problems = []
    typed(browser, "3" + BACKSPACE + "1" + RETURN, "line", problems, "Enter on the main keys")
    typed(browser, "7.05" + BACKSPACE + "4,7.25,1000" + ENTER, "line", problems, "Enter")
    expected, _ = console_screen(context.reference, ["1", "7.04,7.25,1000"])
    problems += screen_problems(browser, expected)
    return failures + report("Backspace edits the line; Enter sends it, on the main keys and as the driver's "
                             "Enter (the keypad's in Chromium and Firefox): the worked example", problems)


@check
def check_typed(browser, context):
    """browser_test.py's typed cases, each line typed where the focus is and
    sent by Enter; an ending key after the last, then start again: by Enter
    after Ctrl-D (the focus is on start again), by a click after Ctrl-Z."""
    failures = 0
    for name, lines, ending in TYPED_CASES:
        problems = []
        browser.open(context.page_url)
        browser.script(KEYS_LEFT_TO_BROWSER)
        for line in lines:
            typed(browser, line + ENTER, "line", problems, "Enter after %r" % line)
        if ending is not None:
            browser.keys(ending[0] + ending[1])
            browser.settle()
        expected, status = console_screen(context.reference, lines, ending[0] if ending else None)
        problems += screen_problems(browser, expected)
        if ending is not None:
            problems += ended_problems(browser, status, "")
            # Start again by Enter where the driver's Enter clicks a button
            # (not Firefox's: see engines.py).
            if ending[1] == CTRL_D and browser.keys_activate_buttons:
                typed(browser, ENTER, "line", problems, "start again by Enter")
            else:
                browser.click("restart")
                browser.settle()
            browser.wait("return document.body.dataset.ready === 'true' && "
                         "document.getElementById('transcript').getAttribute('aria-busy') === 'false'",
                         "start again did not get ready")
            problems += ["after start again: " + p for p in screen_problems(browser, first_prompt(context.reference))]
            if focused(browser) != "line":
                problems.append("after start again the focus is on %s, not on the line" % focused(browser))
        failures += report(name, problems)
    return failures


@check
def check_end_button(browser, context):
    """The button 结束输入 ends the input, the focus goes to start again, and
    a click there starts afresh with the focus on the line."""
    problems = []
    browser.open(context.page_url)
    typed(browser, "2" + ENTER + "7.04,7.25,", "line", problems, "Enter")
    browser.click("end")
    browser.settle()
    expected, status = console_screen(context.reference, ["2"], "7.04,7.25,")
    problems += screen_problems(browser, expected) + ended_problems(browser, status, "")
    browser.click("restart")
    browser.settle()
    browser.wait("return document.body.dataset.ready === 'true'", "start again did not get ready")
    if focused(browser) != "line":
        problems.append("after start again by a click the focus is on %s" % focused(browser))
    typed(browser, "1" + ENTER + "7.04,7.25,1000" + ENTER, "line", problems, "the worked example")
    expected, _ = console_screen(context.reference, ["1", "7.04,7.25,1000"])
    problems += screen_problems(browser, expected)
    return report("the button ends the input; start again by a click; the focus after each", problems)


@check
def check_edits(browser, context):
    """browser_test.py's edit cases through keys and the clipboard (the
    input-method rows need Chromium's protocol, and stay there): the lines
    sent, the text left on the line, then Enter sends it."""
    failures = 0
    for name, steps, lines, left in EDIT_CASES:
        if any(kind not in ("keys", "paste") for kind, _ in steps):
            continue
        problems = []
        browser.open(context.page_url)
        for kind, argument in steps:
            if kind == "keys":
                browser.keys(argument)
            else:
                browser.paste(argument)
            browser.settle()
            if focused(browser) != "line":
                problems.append("after the %s %r the focus is on %s" % (kind, argument, focused(browser)))
        expected, _ = console_screen(context.reference, lines)
        problems += screen_problems(browser, expected)
        on_line = browser.script("return document.getElementById('line').value")
        if on_line != left:
            problems.append("on the line %r, expected %r" % (on_line, left))
        browser.keys(ENTER)
        browser.settle()
        expected, _ = console_screen(context.reference, lines + [left])
        problems += ["after Enter: " + problem for problem in screen_problems(browser, expected)]
        failures += report(name, problems)
    return failures


def generated_lines(passes, seed):
    """`passes` passes as a person would paste them: mostly good ones, one in
    eight hostile (cross-target's malformed passes: typed ahead, full-width
    commas, Chinese, exponents, nan, thousands of digits), as text. A byte
    no keyboard types (NUL, DEL, one GBK cannot decode) is a character GBK
    lacks instead, which the page sends as "?"."""
    rng = random.Random(seed)
    parts = []
    for _ in range(passes):
        if rng.random() < 0.125:
            parts.append(generate_trades.malformed_pass(rng))
        else:
            parts.append(generate_trades.market_answer(rng) + generate_trades.trade_line(rng))
    text = "".join(parts).encode("latin-1").decode("gbk", errors="replace")
    text = "".join("ÿ" if character == "\ufffd" or (ord(character) < 32 and character not in "\n\t")
                   or ord(character) == 127 else character for character in text)
    return text.split("\n")[:-1]


@check
def check_generated(browser, context):
    """Generated passes, good and hostile, pasted at once: type-ahead, a
    line at a time; then Ctrl-D."""
    lines = generated_lines(context.passes, context.seed)
    browser.open(context.page_url)
    browser.paste("\n".join(lines) + "\n")
    browser.settle()
    browser.keys(CTRL_D)
    browser.settle()
    expected, _ = console_screen(context.reference, lines, "")
    return report("%d generated passes (%d lines, good and hostile) pasted, then Ctrl-D: the native screen"
                  % (context.passes, len(lines)), screen_problems(browser, expected))


MARKUP_LINES = ["<b>1</b>", "&amp; &lt;i&gt; \"2\" '2' &#49;", "<img src=x onerror=\"document.title=1\">"]
PASTED_LINES = ["<script>1</script>", "<!-- 2 -->&nbsp;<br>", "<i>ß ＜１＞</i>"]


@check
def check_text_is_text(browser, context):
    """Markup, entities and quotes typed and pasted show exactly as a GBK
    console shows them, and run nothing. (Composed text, an input method's,
    is promises_test.py's, through Chromium's protocol.)"""
    browser.open(context.page_url)
    problems = []
    for line in MARKUP_LINES:
        typed(browser, line + ENTER, "line", problems, "Enter after %r" % line)
    browser.paste("\n".join(PASTED_LINES) + "\n1\n")
    browser.settle()
    expected, _ = console_screen(context.reference, MARKUP_LINES + PASTED_LINES + ["1"])
    problems += screen_problems(browser, expected)
    title = browser.script("return document.title")
    if title != "tradecalc 股票交易计算器":
        problems.append("the page's title became %r" % title)
    return report("markup, entities and quotes typed and pasted show as text, as GBK shows them", problems)


# ---- What differs between engines -------------------------------------------------------

# Every code GBK decodes in the engine: one string per lead byte 0x81..0xFE,
# of what each trail byte 0x40..0xFE (0x7F aside) decodes to with it, "" for
# a pair that is no character; then, for each character decoded, the code the
# page's encodeGbk gives it.
GBK_TABLE = """
    const decoder = new TextDecoder('gbk', {fatal: true});
    const table = {};
    for (let lead = 0x81; lead <= 0xfe; ++lead)
      for (let trail = 0x40; trail <= 0xfe; ++trail) {
        if (trail === 0x7f) continue;
        let character = '';
        try { character = decoder.decode(Uint8Array.of(lead, trail)); } catch (error) {}
        if (character) table[(lead << 8) | trail] = [character, tradecalcTestHooks.encodeGbk(character)];
      }
    table[0x80] = [new TextDecoder('gbk').decode(Uint8Array.of(0x80)), tradecalcTestHooks.encodeGbk('\u20ac')];
    // As one string: WebKitGTK's driver takes minutes over an object this big.
    return JSON.stringify(table);
"""

# Python's gb18030 codec (GB18030-2000) is the oracle for every two-byte GBK
# code; the Encoding Standard's GBK, every browser's, parts from it at these
# codes alone. Rows: the code, what the engine may decode it to.
STANDARD_CODES = {
    0x80: ["\u20ac"],    # the euro sign, as code page 936 has it; not a GB18030 code
    0xA3A0: ["\u3000"],  # the Encoding Standard's own: an ideographic space, not U+E5E5
    0xA8BC: ["\u1e3f"],  # GB18030-2005 gave ḿ its own character
}
# GB18030-2022 moved these from private-use characters to the characters
# Unicode has for them since (vertical punctuation, CJK components): an
# engine may decode them either way (Chromium 156, Firefox 153 and WebKitGTK
# 2.50 all take the new ones; an older Safari may not).
for code, character in zip(
        (0xA6D9, 0xA6DA, 0xA6DB, 0xA6DC, 0xA6DD, 0xA6DE, 0xA6DF, 0xA6EC, 0xA6ED, 0xA6F3,
         0xFE59, 0xFE61, 0xFE66, 0xFE67, 0xFE6D, 0xFE7E, 0xFE90, 0xFEA0),
        "\ufe10\ufe12\ufe11\ufe13\ufe14\ufe15\ufe16\ufe17\ufe18\ufe19\u9fb4\u9fb5\u9fb6\u9fb7\u9fb8\u9fb9\u9fba\u9fbb"):
    STANDARD_CODES[code] = [character, bytes([code >> 8, code & 0xff]).decode("gb18030")]


def python_gb18030(code):
    data = bytes([code]) if code < 0x100 else bytes([code >> 8, code & 0xff])
    try:
        return data.decode("gb18030")
    except UnicodeDecodeError:
        return None


@check
def check_gbk(browser, context):
    """The engine's GBK decoder on every code against Python's gb18030 codec:
    the same character but at the codes of STANDARD_CODES; and encodeGbk
    gives every character decoded a code that decodes to it (0x80 for the
    euro sign, as code page 936 sends it)."""
    browser.open(context.page_url)
    table = {int(code): value for code, value in json.loads(browser.script(GBK_TABLE)).items()}
    problems, new = [], 0
    for lead in range(0x81, 0xff):
        for trail in range(0x40, 0xff):
            if trail == 0x7f:
                continue
            code = lead << 8 | trail
            character, expected = table.get(code, [None])[0], python_gb18030(code)
            if code in STANDARD_CODES and character in STANDARD_CODES[code]:
                new += len(STANDARD_CODES[code]) > 1 and character == STANDARD_CODES[code][0]
            elif character != expected:
                problems.append("0x%04X decodes to %r, Python's gb18030 to %r" % (code, character, expected))
    euro, euro_code = table.get(0x80, [None, None])
    if euro != "\u20ac" or euro_code != [0x80]:
        problems.append("0x80 decodes to %r and the euro sign encodes to %r: code page 936 has 0x80" % (
            euro, euro_code))
    for code, (character, encoded) in table.items():
        back = bytes(encoded)
        if character == "\u20ac":
            continue  # 0x80, above
        if code >= 0x100 and (len(back) != 2 or table.get(back[0] << 8 | back[1], [None])[0] != character):
            problems.append("encodeGbk(%r) gives %s, which does not decode to it" % (character, back.hex()))
    if len(problems) > 20:
        problems = problems[:20] + ["... %d more" % (len(problems) - 20)]
    return report("GBK: %d codes decode as Python's gb18030 but the Encoding Standard's %d (%d of them "
                  "GB18030-2022's), and encodeGbk inverts it" % (len(table), len(STANDARD_CODES), new), problems)


@check
def check_base64(browser, context):
    """The module's bytes decoded by Uint8Array.fromBase64 (where the engine
    has it) and by the atob fallback (with fromBase64 taken away, as in an
    older browser): the same bytes, which compile. The page decodes them once,
    at its start: here decodeBase64 runs again on the same text."""
    browser.open(context.page_url)
    native, fallback, compiled = browser.script("""
        const text = document.getElementById('program').textContent;
        const digest = (bytes) => crypto.subtle.digest('SHA-256', bytes).then(
          (hash) => [...new Uint8Array(hash)].map((b) => b.toString(16).padStart(2, '0')).join(''));
        const fromBase64 = Uint8Array.fromBase64;
        const native = fromBase64 ? tradecalcTestHooks.decodeBase64(text) : null;
        delete Uint8Array.fromBase64;
        let fallback;
        try { fallback = tradecalcTestHooks.decodeBase64(text); } finally { if (fromBase64) Uint8Array.fromBase64 = fromBase64; }
        return Promise.all([native && digest(native), digest(fallback),
                            WebAssembly.compile(fallback).then(() => true, (error) => String(error))]);""")
    problems = []
    if native is not None and native != fallback:
        problems.append("fromBase64 gives bytes of SHA-256 %s, the fallback %s" % (native, fallback))
    if compiled is not True:
        problems.append("the fallback's bytes do not compile: %s" % compiled)
    how = "fromBase64 and the atob fallback give the same module" if native else \
        "no fromBase64 here: the atob fallback's module"
    return report("base64: %s, which compiles" % how, problems)


# Set before the page's own script, where the engine's driver can: the time
# from opening the page to its first prompt painted (page_audit_test.py's).
FIRST_PROMPT_PROBE = """
    new MutationObserver((changes, observer) => {
      if (document.body && document.body.dataset.ready === 'true') {
        observer.disconnect();
        requestAnimationFrame(() => setTimeout(() => { window.firstPromptPainted = performance.now(); }));
      }
    }).observe(document, {subtree: true, attributes: true, attributeFilter: ['data-ready']});"""


def measure_first_prompt(browser, context, loads=5):
    """(milliseconds from opening the page to its first prompt painted, the
    median of `loads`; whether that is only an upper bound). Where no script
    can run before the page's (WebKitGTK's driver), the time when the
    driver's first script found the prompt there, which is later."""
    handle = browser.preload(FIRST_PROMPT_PROBE)
    times = []
    try:
        for _ in range(loads):
            browser._leave()
            browser._open(context.page_url)
            if handle is None:
                browser.wait("return document.body.dataset.ready === 'true'", "the page did not get ready")
                times.append(browser.script("return performance.now()"))
            else:
                times.append(browser.wait("return window.firstPromptPainted", "the first prompt was not painted"))
    finally:
        if handle is not None:
            browser.unpreload(handle)
    return statistics.median(times), handle is None


# ---- The form view ------------------------------------------------------------------------

# The form as it stands, as one JSON string (WebKitGTK's driver is slow with
# objects): null while the answers for it are still coming.
FORM_STATE = """
    const value = (id) => document.getElementById(id);
    if (value('answers').getAttribute('aria-busy') !== 'false') return null;
    return JSON.stringify({
      market: document.querySelector('input[name=market]:checked').value,
      fields: ['buy', 'sell', 'shares'].map((id) => value(id).value),
      invalid: ['buy', 'sell', 'shares'].map((id) => value(id).getAttribute('aria-invalid') === 'true'),
      notes: ['buy', 'sell', 'shares'].map((id) => value(id + '-note').textContent),
      result: value('result').textContent,
      breakEven: value('break-even').textContent,
      status: value('form-status').textContent,
      focus: document.activeElement.id,
      hash: location.hash,
      shown: !value('form-view').hidden && value('buy').getClientRects().length > 0,
    });"""

# (field, text) the program would not read as the person meant, each typed
# into the form holding the worked example: its message beside it, no answer.
FORM_REFUSED = [("buy", "7,04"), ("sell", "abc"), ("shares", ""), ("buy", "7.04 7.25"), ("shares", "1000.5"),
                ("sell", "1e")]
FORM_TRADES = 30
# Sell prices, in cents, where "none" shown must be a loss: the search's
# first questions (its bound's ends) and a few between.
NONE_PROBES = (1, 100, 10000, 1000000, form_rules.HIGHEST_CENTS)


def type_form(browser, market, texts, by_arrow):
    """As a person at a keyboard: the market clicked, or (`by_arrow`) its
    choice clicked and moved by an arrow key; then the buy price clicked and each field's
    text selected (Ctrl-A), deleted and typed over, Tab to the next. The
    form as it then stands, once its answers are in."""
    checked = browser.script("return document.querySelector('input[name=market]:checked').id")
    if checked != "market-" + market:
        if by_arrow:
            browser.click(checked)
            browser.keys(RIGHT if market == "2" else LEFT)
        else:
            browser.click("market-" + market)
    browser.click("buy")
    keys = ""
    for index, text in enumerate(texts):
        keys += (TAB if index else "") + CONTROL + "a" + CONTROL + BACKSPACE + text
    browser.keys(keys)
    return json.loads(browser.wait(FORM_STATE, "the form's answers did not come"))


@check
def check_form_answers(browser, context):
    """The form view reached by its switch, then generated trades (both
    markets; realistic, tiny and huge numbers, exponents, signs; form_test.py's)
    typed by keys: the answers shown are the native program's lines for the
    same line, and every answer ever shown belonged to the inputs beside it
    then; the break-even price is not a loss at its cent and a loss at the
    cent below ("none": a loss at every probe). Fields the program would not
    read as meant are each refused beside the field, with no answer."""
    browser.open(context.page_url)
    browser.click("show-form")
    browser.wait("return !document.getElementById('form-view').hidden", "the form did not show after a click")
    state = json.loads(browser.wait(FORM_STATE, "the form's first answers did not come"))
    native = form_test.Native(context.reference)
    problems = []
    if state["hash"] != "#form" or not state["shown"]:
        problems.append("after a click on the switch: the address ends %r, the form shown: %s"
                        % (state["hash"], state["shown"]))
    example = tuple(form_test.EXAMPLE[1:])
    opening = native.answers([form_test.EXAMPLE])[0]
    if state["result"] != opening or state["status"] or "保本卖出价" not in state["breakEven"]:
        problems.append("the form opens showing %r %r %r, not the native program's %r"
                        % (state["result"], state["breakEven"], state["status"], opening))
    if report("the switch shows the form, with the example's answers", problems):
        return 1
    browser.script(form_test.WATCH_ANSWERS)

    trades = form_test.generated_trades(FORM_TRADES, context.seed)
    expected = native.answers(trades)
    problems, break_evens = [], []
    refusals = collections.deque(FORM_REFUSED)
    for index, trade in enumerate(trades):
        if index % 6 == 3 and refusals:
            field, text = refusals.popleft()
            texts = tuple(text if name == field else value for name, value in zip(form_test.FIELDS, example))
            state = type_form(browser, trade[0], texts, index % 2)
            refused = [name == field for name in form_test.FIELDS]
            if state["fields"] != list(texts):
                problems.append("typed %r: the form holds %r" % (texts, state["fields"]))
            elif state["invalid"] != refused or [bool(note) for note in state["notes"]] != refused:
                problems.append("%s %r: marked invalid %r, messages %r" % (field, text, state["invalid"],
                                                                            state["notes"]))
            if state["result"] or state["breakEven"]:
                problems.append("%s %r: an answer beside it: %r %r" % (field, text, state["result"],
                                                                        state["breakEven"]))
        state = type_form(browser, trade[0], trade[1:], index % 2)
        if state["market"] != trade[0] or state["fields"] != list(trade[1:]):
            problems.append("trade %r typed: the form holds %s %r" % (trade, state["market"], state["fields"]))
        elif any(state["invalid"]) or state["result"] != expected[index]:
            problems.append("trade %r: shown %r (messages %r), the native program's %r"
                            % (trade, state["result"], state["notes"], expected[index]))
        break_evens.append(form_test.break_even_shown(state["breakEven"]))
        if state["focus"] != "shares":
            problems.append("trade %r: after typing the focus is on %r, not the share count" % (trade, state["focus"]))

    # Every cent the break-even prices shown stand on, in one native run.
    asked = []
    for trade, shown in zip(trades, break_evens):
        if isinstance(shown, str):
            problems.append("trade %r: break-even shown as %r" % (trade, shown))
            continue
        for cents in NONE_PROBES if shown is None else (shown, shown - 1) if shown > 1 else (shown,):
            asked.append((trade, shown, cents))
    profits = native.answers([(t[0], t[1], form_rules.cents_text(c), t[3]) for t, _, c in asked]) if asked else []
    for (trade, shown, cents), lines in zip(asked, profits):
        if form_rules.profit_not_negative(lines) != (cents == shown):
            problems.append("trade %r: break-even %s shown, but at %s the program prints %r" % (
                trade, "none" if shown is None else form_rules.cents_text(shown), form_rules.cents_text(cents),
                lines.rstrip("\n").split("\n")[-1]))

    shown = json.loads(browser.script("return JSON.stringify(window.shownAnswers)"))
    native_shown = native.answers([tuple(entry[:4]) for entry in shown]) if shown else []
    stale = [entry for entry, lines in zip(shown, native_shown) if entry[4] != lines]
    if stale:
        problems.append("%d answers shown beside inputs they do not belong to, the first %r" % (len(stale), stale[0]))
    nones = break_evens.count(None)
    return report(
        "%d generated trades typed into the form, %d refused fields among them: the native program's answers, "
        "break-even prices (%d none) at their cent, %d answers seen" % (len(trades), len(FORM_REFUSED), nones,
                                                                          len(shown)), problems[:10])


def open_form(browser, context):
    """The page loaded afresh, then its form shown by "#form" in the address,
    once the example's answers are in. (Opened at its address with "#form",
    a page already there would only move within itself, keeping what the
    check before typed.)"""
    browser.open(context.page_url)
    browser.script("location.hash = '#form'")
    browser.wait("return !document.getElementById('form-view').hidden", "the form did not show at #form")
    browser.wait(FORM_STATE, "the form's first answers did not come")


@check
def check_market_group(browser, context):
    """The form's market choices, as the engine's own accessibility gives
    them to a screen reader: exactly one group named 市场 (market), and in
    it the two radio buttons. Chromium and WebKitGTK answer through
    WebDriver's computed role and label, Firefox through puppeteer's ARIA
    queries (BiDi's accessibility locator). Catches choices that are no
    longer a group, a group without its name and a choice outside it."""
    open_form(browser, context)
    groups = browser.radios_in_groups(form_test.MARKET_GROUP)
    if groups is None:
        return report("%s's driver cannot ask for a role and a name: the market group is not checked here"
                      % browser.name, [])
    expected = [sorted(form_test.MARKET_CHOICES)]
    problems = [] if groups == expected else [
        "groups named %r and their radio buttons: %r, not %r" % (form_test.MARKET_GROUP, groups, expected)]
    return report("the market's two radio buttons in one group named %s" % form_test.MARKET_GROUP, problems)


# Each change of what the polite region says, [time, text], since WATCH_ANNOUNCER.
ANNOUNCED = "return JSON.stringify(window.announced)"


def said_problems(said, shown, after, what):
    """How `said` (the region's changes) fails to say `shown` once, after
    the time `after`."""
    if len(said) != 1:
        return ["%s: said %d times: %r" % (what, len(said), said)]
    if said[0][0] < after or "".join(said[0][1].split()) != "".join(shown.split()):
        return ["%s: said %r at %.0f ms (not before %.0f), shown %r" % (what, said[0][1], said[0][0], after, shown)]
    return []


@check
def check_late_answers_said(browser, context):
    """Answers that come after the announcement's pause, as on a slow phone
    (the runs held back well past it), are said once, when they come; a
    comma typed while a run is held back is said, and the answers of the
    run it overtook never are. form_test.py's check of the same, here in
    each engine: its timers and live region are the engine's own. Catches
    a form that says answers only when they are in by the end of the pause."""
    pause = form_test.ANNOUNCE_PAUSE_MS / 1000
    open_form(browser, context)
    time.sleep(pause + 0.3)
    browser.script("const sell = document.getElementById('sell'); sell.focus(); sell.select();")
    browser.script(form_test.WATCH_ANNOUNCER)
    browser.script(HOLD_RUNS)
    browser.keys("7.31")
    time.sleep(2 * pause)
    problems = []
    early = json.loads(browser.script(ANNOUNCED))
    if early:
        problems.append("said before the answers came: %r" % early)
    released = browser.script("window.releaseRuns(); return performance.now()")
    state = json.loads(browser.wait(FORM_STATE, "the answers held back did not come"))
    time.sleep(pause + 0.3)
    problems += said_problems(json.loads(browser.script(ANNOUNCED)), state["result"] + state["breakEven"], released,
                              "answers that came after the pause")
    if not state["result"] or "保本卖出价" not in state["breakEven"]:
        problems.append("after the runs came, the form shows %r %r" % (state["result"], state["breakEven"]))

    browser.script(form_test.WATCH_ANNOUNCER)
    browser.script(HOLD_RUNS)
    typed = browser.script("return performance.now()")
    browser.keys("1,")
    time.sleep(pause + 0.5)
    browser.script("window.releaseRuns()")
    state = json.loads(browser.wait(FORM_STATE, "the form did not settle after the comma"))
    time.sleep(pause + 0.3)
    said = json.loads(browser.script(ANNOUNCED))
    note = state["notes"][1]
    if not note or len(said) != 1 or said[0][0] < typed or "".join(note.split()) not in "".join(said[0][1].split()):
        problems.append("a comma typed while a run was held back: said %r, the message %r" % (said, note))
    return report("answers later than the pause said once when they come; a refusal that overtakes a run said",
                  problems)


@check
def check_short_wide_form(browser, context):
    """The form on a phone held sideways, 740 × 360: after a key in each
    field, the answers, the break-even price and the field all in view and
    uncovered (wcag_test.py's check_short_wide_screen holds the same in
    Chromium with text at 200 % and in the console too; text size is a
    setting only Chromium's driver reaches). Catches a page that hides its
    answers, or leaves them below the fold, on a screen less than 480 px
    high, in this engine's layout."""
    problems = []
    browser.resize(740, 360)
    try:
        size = browser.script("return [innerWidth, innerHeight]")
        if size != [740, 360]:
            problems.append("the viewport is %r, not 740 × 360" % size)
        open_form(browser, context)
        for field, key in zip(form_test.FIELDS, "510"):
            browser.script("document.getElementById(arguments[0]).focus()", field)
            browser.keys(END + key)
            problems += ["after a key in the %s field: %s" % (field, problem)
                         for problem in browser.script(form_test.ANSWERS_IN_VIEW)]
            browser.keys(BACKSPACE)
            browser.wait(FORM_STATE, "the form's answers did not come")
    finally:
        browser.resize(900, 1000)
    return report("the form at 740 × 360: the answers and the break-even price in view after a key in each field",
                  problems)


# ---- What leaves the page, last -----------------------------------------------------------

POLICY_AND_STYLE = """
    const meta = document.querySelector('meta[http-equiv="Content-Security-Policy"]');
    // The page's style applied (its policy let it in): the console's font.
    const screen = getComputedStyle(document.getElementById('screen'));
    return [meta ? meta.content : '', screen.fontFamily, screen.whiteSpace];"""


@check
def check_nothing_leaves(browser, context):
    """Through the whole run: no request but the page itself, no policy
    violation, no error; the policy allows nothing but the page's hashed
    script and style and WebAssembly, and both ran. What each engine lets a
    test see: every engine keeps each page's resource timings (requests
    made, from the page's start); Chromium's performance log and Firefox's
    BiDi network events see every request the engine sends, and a listener
    set before the page's script sees every policy violation; WebKitGTK's
    driver has no log and no such preload, so its listener comes after the
    page's load (an early violation there shows as a page that did not get
    ready, or as its style missing, both checked)."""
    browser.open(context.page_url)
    policy, font, white_space = browser.script(POLICY_AND_STYLE)
    requests, violations = browser.seen()
    errors = browser.errors()
    problems = []
    others = [url for url in requests if url.split("#")[0] != context.page_url]
    if others:
        problems.append("requests beyond the page: %r" % others[:10])
    if violations:
        problems.append("Content-Security-Policy violations: %r" % violations[:10])
    if errors:
        problems.append("errors: %r" % errors[:5])
    directives = {part.split()[0]: part.split()[1:] for part in policy.split(";") if part.strip()}
    loose = [word for words in directives.values() for word in words
             if word not in ("'none'", "'wasm-unsafe-eval'") and not word.startswith("'sha256-")]
    if directives.get("default-src") != ["'none'"] or loose:
        problems.append("Content-Security-Policy %r allows %r" % (policy, loose))
    if "monospace" not in font or white_space != "pre-wrap":
        problems.append("the page's style is not applied (font %r, white-space %r)" % (font, white_space))
    seen = "resource timings" if browser.engine_requests() is None else "its network log and resource timings"
    return report("no request but the page (as %s see them), no violation%s, the policy holds"
                  % (seen, "" if errors is None else ", no error"), problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", required=True, choices=sorted(ENGINES))
    parser.add_argument("--page", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--passes", type=int, default=300)
    parser.add_argument("--seed", type=int, default=20261214)
    parser.add_argument("--only", help="run only the checks whose name holds this")
    args = parser.parse_args()
    context = Context(pathlib.Path(args.page).resolve().as_uri(), args.reference, args.passes, args.seed)
    started = time.monotonic()
    try:
        with engine(args.engine) as browser:
            print("     %s, started in %.1f s" % (browser.version(), time.monotonic() - started))
            failures = 0
            for function in CHECKS:
                if args.only and args.only not in function.__name__:
                    continue
                check_started = time.monotonic()
                try:
                    failures += function(browser, context)
                except Exception as error:  # noqa: BLE001 - a check that cannot go on fails, the rest run
                    print("FAIL %s: %s" % (function.__name__, (str(error).strip() or repr(error)).splitlines()[0]))
                    failures += 1
                print("     %.1f s" % (time.monotonic() - check_started))
            if not args.only:
                milliseconds, upper = measure_first_prompt(browser, context)
                print("     first prompt painted %s%.0f ms after opening the page (median of 5)"
                      % ("at most " if upper else "", milliseconds))
    except EngineMissing as error:
        print("FAIL %s: %s" % (args.engine, error))
        return 1
    print("     %.0f s in %s" % (time.monotonic() - started, args.engine))
    print("%d failed" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
