"""The page as a whole: one file of a bounded size holding no build path,
its exact Content-Security-Policy, its description, its start without the
browser's own base64 decoder, its GBK decoder and encoder in the engine,
the accessibility tree, axe-core in each view and the WCAG map's axe-core
rules, each control's name, a dead page found at once; the README's
pictures of both views kept. How soon the page answers is the benchmark's
(bench/page_speed.py), with its one measure of "painted".
"""

import base64
import hashlib
import json

import pytest

import ax_tree
import browsers
import keys
import wcag
from ax_tree import ax_property
from facts import FORM_EXAMPLE, WORKED_EXAMPLE, WORKED_FIGURES
from keys import ENTER
from probes import probe

MAX_PAGE_BYTES = 150 * 1024


def test_one_small_file_without_build_paths(page_path, pytestconfig):
    """The page is one file of at most 150 KiB, holding none of the build's
    paths given by --forbid."""
    data = page_path.read_bytes()
    found = [text for text in pytestconfig.getoption("--forbid") if text.encode() in data]
    assert len(data) <= MAX_PAGE_BYTES and not found, \
        "page of %d bytes (at most %d), holding %r" % (len(data), MAX_PAGE_BYTES, found)


def csp_hash(text):
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode("ascii")


def expected_policy(script, style):
    """Every directive the page needs, with exactly its sources."""
    return {
        # Nothing loads at all: images, fonts, connections, frames, workers,
        # media and objects all fall back to this.
        "default-src": ["'none'"],
        # The page's one script, and WebAssembly compiled from bytes it holds.
        "script-src": sorted([csp_hash(script), "'wasm-unsafe-eval'"]),
        # The page's one style element; no style attribute.
        "style-src": [csp_hash(style)],
        # These two have no fallback: without them an injected <base> could
        # move where links lead, and a form could send what it holds.
        "base-uri": ["'none'"],
        "form-action": ["'none'"],
    }


def parse_policy(text):
    """A policy's directives, name to sorted sources, and the names given more
    than once (the browser heeds only the first)."""
    directives, repeated = {}, []
    for part in text.split(";"):
        words = part.split()
        if not words:
            continue
        key = words[0].lower()
        if key in directives:
            repeated.append(key)
        else:
            directives[key] = sorted(words[1:])
    return directives, repeated


def test_policy_exactly(browser, page_url):
    """The Content-Security-Policy: exactly the directives and sources the
    page needs, its script's and style's hashes computed from the page
    itself, and given before anything it governs."""
    browser.open(page_url)
    found = browser.script(probe("read_policy"))
    assert len(found["policies"]) == 1 and len(found["scripts"]) == 1 and len(found["styles"]) == 1, \
        "%d policies, %d scripts, %d styles: one of each expected" % (
            len(found["policies"]), len(found["scripts"]), len(found["styles"]))
    problems = [] if found["governed"] else ["the policy comes after a script or style it should govern"]
    actual, repeated = parse_policy(found["policies"][0])
    expected = expected_policy(found["scripts"][0], found["styles"][0])
    if repeated:
        problems.append("given more than once: %s" % ", ".join(repeated))
    for key in sorted(set(actual) | set(expected)):
        if actual.get(key) != expected.get(key):
            problems.append("%s: %s, expected %s" % (key, actual.get(key, "missing"), expected.get(key, "none")))
    assert not problems, "Content-Security-Policy %r:\n%s" % (found["policies"], "\n".join(problems))


def test_description_for_search_results(browser, page_url):
    browser.open(page_url)
    description = browser.script(
        "const m = document.querySelector('meta[name=description]'); return m ? m.content : '';")
    assert description.strip(), "no description for search results"


@pytest.mark.needs("preload", "a script run before the page's own, that takes a built-in away")
def test_start_without_native_base64(browser, page_url):
    """The page starts and answers in a browser that has no
    Uint8Array.fromBase64 (older ones), decoding its module the other way."""
    hide = browser.preload("delete Uint8Array.fromBase64;")
    try:
        browser.open(page_url)
        browser.type_lines(WORKED_EXAMPLE)
        screen = browser.screen()
        native = browser.script("return typeof Uint8Array.fromBase64")
    finally:
        browser.unpreload(hide)
    missing = [figure for figure in WORKED_FIGURES if figure not in screen]
    assert native == "undefined" and not missing, \
        "without a native base64 decoder (fromBase64: %s): missing %r" % (native, missing)


def test_base64_both_ways(browser, page_url):
    """The module's bytes decoded by Uint8Array.fromBase64 (where the engine
    has it) and by the atob fallback (with fromBase64 taken away, as in an
    older browser): the same bytes, which compile. The page decodes them
    once, at its start: here decodeBase64 runs again on the same text."""
    browser.open(page_url)
    native, fallback, compiled = browser.script(probe("base64_twice"))
    assert native is None or native == fallback, \
        "fromBase64 gives bytes of SHA-256 %s, the fallback %s" % (native, fallback)
    assert compiled is True, "the fallback's bytes do not compile: %s" % compiled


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


def test_gbk_decoder_and_encoder(browser, page_url):
    """The engine's GBK decoder on every code against Python's gb18030 codec:
    the same character but at the codes of STANDARD_CODES; and encodeGbk
    gives every character decoded a code that decodes to it (0x80 for the
    euro sign, as code page 936 sends it)."""
    browser.open(page_url)
    table = {int(code): value for code, value in json.loads(browser.script(probe("gbk_table"))).items()}
    problems = []
    for lead in range(0x81, 0xff):
        for trail in range(0x40, 0xff):
            if trail == 0x7f:
                continue
            code = lead << 8 | trail
            character, expected = table.get(code, [None])[0], python_gb18030(code)
            if not (code in STANDARD_CODES and character in STANDARD_CODES[code]) and character != expected:
                problems.append("0x%04X decodes to %r, Python's gb18030 to %r" % (code, character, expected))
    euro, euro_code = table.get(0x80, [None, None])
    if euro != "\u20ac" or euro_code != [0x80]:
        problems.append("0x80 decodes to %r and the euro sign encodes to %r: code page 936 has 0x80" % (
            euro, euro_code))
    for code, (character, encoded) in table.items():
        back = bytes(encoded)
        if character != "\u20ac" and code >= 0x100 and (
                len(back) != 2 or table.get(back[0] << 8 | back[1], [None])[0] != character):
            problems.append("encodeGbk(%r) gives %s, which does not decode to it" % (character, back.hex()))
    assert not problems, "\n".join(problems[:20] + ["... %d in all" % len(problems)])


@pytest.mark.devtools("the accessibility tree")
@pytest.mark.wcag("1.3.1", "2.4.6", "3.3.2", "4.1.2", "4.1.3", view="console")
def test_accessibility_tree(chromium, page_url):
    """The transcript a polite live log, busy exactly while a run is to
    come (so a screen reader waits for the whole answer instead of reading
    bits of it); the line a named text box; the answer read out from the log."""
    chromium.open(page_url)
    chromium.type(WORKED_EXAMPLE[0] + ENTER)
    chromium.script(probe("hold_runs"))
    chromium.keys(WORKED_EXAMPLE[1] + ENTER)
    chromium.wait("return window.heldRuns.length > 0", "no run was held back")
    problems = []
    log = chromium.accessibility_tree().of_element("transcript")
    if ax_tree.role(log) != "log" or ax_property(log, "live") != "polite":
        problems.append("the transcript is %s, live %r: not a polite live log"
                        % (ax_tree.role(log), ax_property(log, "live")))
    # Chromium gives this boolean as 1 when true; it leaves it out when false.
    if not ax_property(log, "busy"):
        problems.append("the transcript is not busy while a run is pending (busy %r)" % ax_property(log, "busy"))
    chromium.script("window.releaseRuns()")
    chromium.settle()
    tree = chromium.accessibility_tree()
    log = tree.of_element("transcript")
    if ax_property(log, "busy"):
        problems.append("the transcript is still busy after the run")
    heard = tree.text_under(log) if log else ""
    missing = [figure for figure in WORKED_FIGURES if figure not in heard]
    if missing:
        problems.append("the log does not read out %r; it reads %r" % (missing, heard[-300:]))
    line = tree.of_element("line")
    if ax_tree.role(line) != "textbox" or not ax_tree.name(line).strip():
        problems.append("the line is %s named %r: a text box needs a name" % (ax_tree.role(line), ax_tree.name(line)))
    assert not problems, "\n".join(problems)


@pytest.mark.devtools("axe-core run past the page's policy, device emulation")
@pytest.mark.parametrize("width, height, phone", [(900, 1000, False), (360, 740, True)],
                         ids=["900 px", "360 px phone"])
def test_console_axe(chromium, page_url, axe_source, report, width, height, phone):
    """axe-core with every rule (best practices and experimental ones too)
    on the worked example: no violation, every rule run."""
    with chromium.viewport(width, height, phone):
        chromium.open(page_url)
        chromium.type_lines(WORKED_EXAMPLE)
        results = chromium.run_axe(axe_source)
    assert "error" not in results, results.get("error")
    not_run = sorted(set(results["rules"]) - set(results["ran"]))
    problems = ["%s (%s): %s\n    %s" % (v["id"], v["impact"], v["help"], "\n    ".join(v["nodes"][:5]))
                for v in results["violations"]] + (["rules not run: " + ", ".join(not_run)] if not_run else [])
    if results["incomplete"]:
        report("axe-core at %d px, to look at by hand: %s" % (width, ", ".join(results["incomplete"])))
    assert not problems, "\n".join(problems)


def open_view(chromium, page_url, view):
    """The page in `view` with something in it: the console after the
    worked example, or the form switched to by a click and the example
    typed into it."""
    chromium.open(page_url)
    if view == "console":
        chromium.type_lines(WORKED_EXAMPLE)
        return
    chromium.press("show-form")
    chromium.wait("return !document.getElementById('form-view').hidden", "the form did not show")
    chromium.type_trade(*FORM_EXAMPLE)


@pytest.mark.devtools("axe-core run past the page's policy")
@pytest.mark.parametrize("view", wcag.VIEWS)
def test_map_axe_rules(chromium, page_url, axe_source, view):
    """The axe-core rules the WCAG map names for the view really run on it
    there: each known to axe-core, and passing (not only finding nothing to
    test, which would hold nothing)."""
    rules = wcag.axe_rules(view)
    open_view(chromium, page_url, view)
    results = chromium.run_axe(axe_source, rules)
    assert "error" not in results, results.get("error")
    violations = {violation["id"] for violation in results["violations"]}
    problems = []
    for rule in rules:
        if rule not in results["known"]:
            problems.append("axe-core has no rule %s" % rule)
        elif rule in violations:
            problems.append("axe-core's %s finds a violation" % rule)
        elif rule not in results["passes"]:
            problems.append("axe-core's %s found nothing to test: it holds nothing" % rule)
    assert not problems, "\n".join(problems)


def name_problems(chromium, when):
    problems = []
    tree = chromium.accessibility_tree()
    for element_id, visible in chromium.script(probe("visible_texts")):
        heard = ax_tree.name(tree.of_element(element_id))
        if not heard.strip() or "".join(visible.split()) not in "".join(heard.split()):
            problems.append("%s %s is named %r, shows %r" % (when, element_id, heard, visible))
    return problems


@pytest.mark.devtools("the accessibility tree")
@pytest.mark.wcag("2.4.4", "2.4.6", "2.5.3", "3.2.4", "4.1.2", view="*")
@pytest.mark.wcag("1.3.1", "3.3.2", view="form")
def test_names_hold_visible_text(chromium, page_url):
    """Each control a person sees, its name for a screen reader and speech
    input holding its visible text (blanks aside): the switch's links, the
    console's line and buttons, after the end of input too (when 重新开始
    shows); the form's market choices and fields, with a field's message
    showing too."""
    chromium.open(page_url)
    problems = name_problems(chromium, "at the start")
    chromium.type(keys.CTRL_D)
    problems += name_problems(chromium, "after the end of input")
    chromium.open_form(page_url)
    problems += name_problems(chromium, "in the form")
    chromium.type_trade("1", "7.04", "7,25", "1000")
    problems += name_problems(chromium, "in the form with a message")
    assert not problems, "\n".join(problems)


# ---- A page that cannot start, and the pictures ------------------------------------

def test_dead_page_fails_at_once(pytestconfig, page_path, tmp_path):
    """A page whose script its policy blocks (one character of the script
    changed, so its hash no longer matches) is found dead as soon as it has
    loaded, not after the wait for its first prompt runs out: the failure
    says so, in either view. Catches a driver that would make every test of
    a dead page wait out its limit. In an engine of its own, as what the
    blocked script leaves (a violation, an error) is not the run's to judge."""
    text = page_path.read_text(encoding="utf-8")
    at = text.rindex("window.tradecalcTestHooks")
    dead = tmp_path / "dead.html"
    dead.write_text(text[:at] + " " + text[at:], encoding="utf-8")
    with browsers.started(pytestconfig.getoption("--engine")) as browser:
        for opening in (browser.open, browser.open_form):
            with pytest.raises(AssertionError) as failure:
                opening(dead.as_uri())
            assert str(failure.value) == browsers.DEAD_PAGE, "%s: %s" % (opening.__name__, failure.value)


@pytest.mark.devtools("device emulation at one pixel per CSS pixel")
def test_pictures_of_both_views(chromium, page_url, work_dir, report):
    """Kept in --work-dir (the README's pictures): both views on a 360 x 640
    phone at one pixel per CSS pixel (small files), the console after the
    worked example, the form as it opens."""
    chromium.cdp("Emulation.setDeviceMetricsOverride", width=360, height=640, deviceScaleFactor=1, mobile=True)
    try:
        chromium.open(page_url)
        chromium.type_lines(WORKED_EXAMPLE)
        chromium.save_screenshot(work_dir / "console_360.png")
        chromium.open_form(page_url)
        chromium.script("document.activeElement.blur()")
        chromium.save_screenshot(work_dir / "form_360.png")
    finally:
        chromium.cdp("Emulation.clearDeviceMetricsOverride")
    report("pictures of both views at 360 px in %s" % work_dir)
