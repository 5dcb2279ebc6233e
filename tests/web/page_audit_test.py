#!/usr/bin/python3
"""The page tradecalc.html as a screen reader, an accessibility checker and
the browser's security policy see it, in headless Chromium opened from disk;
and how soon it answers.

- The accessibility tree (the browser's own, through the DevTools protocol):
  the transcript is a polite live log; the line has a name; the transcript is
  busy while a run is held back and not busy once it has shown the answer,
  and a screen reader finds the worked figures in it.
- axe-core, every rule it has (best practices and experimental ones too), on
  the worked example at 900 px and on a 360 px phone: no violation.
- The Content-Security-Policy: exactly the directives and sources the page
  needs, its script's and style's hashes computed from the page itself, and
  given before anything it governs.
- A description for search results.
- The start where the browser cannot decode base64 to bytes by itself.
- Printed, to read (not a pass or fail): the time from opening the page to
  its first prompt painted, and from Enter to the answer painted after 1,000
  passes.

Runs with Debian's /usr/bin/python3 (python3-selenium), chromium and
chromium-driver, and axe-core from npm (`npm ci` in this folder).

    page_audit_test.py --page tradecalc.html --axe node_modules/axe-core/axe.min.js
"""

import argparse
import base64
import hashlib
import os
import pathlib
import statistics
import sys

from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import (WAIT_SECONDS, Page, measure_enter_to_answer, run_checks, start_browser,  # noqa: E402
                          viewport)

WORKED_EXAMPLE = ["1", "7.04,7.25,1000"]
# What the worked example answers, as a screen reader reads it out.
WORKED_FIGURES = ["7072.679961", "7216.375000", "143.695039"]


def type_worked_example(page):
    for line in WORKED_EXAMPLE:
        page.type(line + Keys.ENTER)


# ---- The accessibility tree -----------------------------------------------------

class AccessibilityTree:
    """The page's whole accessibility tree, as Chromium gives it to screen
    readers, with a way to find the node of a DOM element."""

    def __init__(self, driver):
        self.driver = driver
        nodes = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        self.by_id = {node["nodeId"]: node for node in nodes}
        self.by_dom = {node["backendDOMNodeId"]: node for node in nodes if "backendDOMNodeId" in node}

    def of_element(self, element_id):
        document = self.driver.execute_cdp_cmd("DOM.getDocument", {})
        found = self.driver.execute_cdp_cmd("DOM.querySelector", {
            "nodeId": document["root"]["nodeId"], "selector": "#" + element_id})
        backend = self.driver.execute_cdp_cmd("DOM.describeNode", {"nodeId": found["nodeId"]})
        return self.by_dom.get(backend["node"]["backendNodeId"])

    def text_under(self, node):
        """The text a screen reader reads inside `node`: its static texts."""
        parts = []
        for child_id in node.get("childIds", []):
            child = self.by_id.get(child_id)
            if child is None:
                continue
            # A node left out of the tree (a plain span) still holds what
            # is read.
            if child["role"]["value"] == "StaticText" and not child.get("ignored"):
                parts.append(child["name"]["value"])
            else:
                parts.append(self.text_under(child))
        return "".join(parts)


def role(node):
    return node["role"]["value"] if node else None


def name(node):
    return node.get("name", {}).get("value", "") if node else ""


def ax_property(node, key):
    for entry in (node or {}).get("properties", []):
        if entry["name"] == key:
            return entry["value"].get("value")
    return None


HOLD_RUNS = """
    // The next runs wait before they start, until released, through the
    // page's own hook: every run of the program waits on it.
    window.heldRuns = [];
    window.releaseRuns = tradecalcTestHooks.holdRuns(() => window.heldRuns.push(true));
"""


def check_accessibility_tree(page_url, driver):
    """The transcript a polite live log, busy exactly while a run is to come;
    the line named; the answer read out from the log."""
    problems = []
    page = Page(driver, page_url)
    page.type(WORKED_EXAMPLE[0] + Keys.ENTER)

    # The trade line sent while its run is held back: the log is busy, so a
    # screen reader waits for the whole answer instead of reading bits of it.
    driver.execute_script(HOLD_RUNS)
    page.line.send_keys(WORKED_EXAMPLE[1] + Keys.ENTER)
    WebDriverWait(driver, WAIT_SECONDS).until(lambda d: d.execute_script("return window.heldRuns.length") > 0)
    tree = AccessibilityTree(driver)
    log = tree.of_element("transcript")
    if role(log) != "log" or ax_property(log, "live") != "polite":
        problems.append("the transcript is %s, live %r: not a polite live log"
                        % (role(log), ax_property(log, "live")))
    # Chromium gives this boolean as 1 when true; it leaves it out when false.
    if not ax_property(log, "busy"):
        problems.append("the transcript is not busy while a run is pending (busy %r)" % ax_property(log, "busy"))

    driver.execute_script("window.releaseRuns()")
    page.settle()
    tree = AccessibilityTree(driver)
    log = tree.of_element("transcript")
    if ax_property(log, "busy"):
        problems.append("the transcript is still busy after the run")
    heard = tree.text_under(log) if log else ""
    missing = [figure for figure in WORKED_FIGURES if figure not in heard]
    if missing:
        problems.append("the log does not read out %r; it reads %r" % (missing, heard[-300:]))

    line = tree.of_element("line")
    if role(line) != "textbox" or not name(line).strip():
        problems.append("the line is %s named %r: a text box needs a name" % (role(line), name(line)))

    if problems:
        print("FAIL accessibility tree:\n  " + "\n  ".join(problems))
        return 1
    print("ok   accessibility tree: a polite live log, busy only while a run is pending, "
          "reading out the answer; the line named %r" % name(line))
    return 0


# ---- axe-core -----------------------------------------------------------------

RUN_AXE = """
    const done = arguments[0];
    // Every rule axe has, the ones it leaves off by default among them.
    const rules = axe.getRules().map((rule) => rule.ruleId);
    axe.run(document, {runOnly: {type: 'rule', values: rules}}).then((results) => {
      const ids = (list) => list.map((result) => result.id);
      done({
        rules,
        ran: [].concat(ids(results.passes), ids(results.violations), ids(results.incomplete),
                       ids(results.inapplicable)),
        violations: results.violations.map((v) => ({
          id: v.id, impact: v.impact, help: v.help,
          nodes: v.nodes.map((n) => n.target.join(' ') + ': ' + n.failureSummary)})),
        incomplete: ids(results.incomplete),
      });
    }, (error) => done({error: String(error)}));
"""


def read_axe(path):
    """axe-core's script at `path`; None, said as a failure, where `npm ci`
    has not installed it."""
    if not os.path.isfile(path):
        print("FAIL no axe-core at %s: run `npm ci` in tests/web" % path)
        return None
    return pathlib.Path(path).read_text(encoding="utf-8")


def check_axe(page_url, driver, axe_source):
    """axe-core with every rule on the worked example, wide and on a phone."""
    failures = 0
    for width, height, phone in ((900, 1000, False), (360, 740, True)):
        with viewport(driver, width, height, phone):
            page = Page(driver, page_url)
            type_worked_example(page)
            # Through the DevTools protocol: the page's policy forbids any
            # script of its own to load one.
            driver.execute_cdp_cmd("Runtime.evaluate", {"expression": axe_source})
            results = driver.execute_async_script(RUN_AXE)
        if "error" in results:
            print("FAIL axe-core at %d px: %s" % (width, results["error"]))
            failures += 1
            continue
        not_run = sorted(set(results["rules"]) - set(results["ran"]))
        if results["violations"] or not_run:
            print("FAIL axe-core at %d px: %d violations%s" % (
                width, len(results["violations"]), "; rules not run: " + ", ".join(not_run) if not_run else ""))
            for violation in results["violations"]:
                print("  %s (%s): %s" % (violation["id"], violation["impact"], violation["help"]))
                for node in violation["nodes"][:5]:
                    print("    " + node.replace("\n", "\n    "))
            failures += 1
        else:
            print("ok   axe-core at %d px: all %d rules, no violation%s"
                  % (width, len(results["rules"]),
                     "; to look at by hand: " + ", ".join(results["incomplete"]) if results["incomplete"] else ""))
    driver.set_window_size(900, 1000)
    return failures


# ---- The Content-Security-Policy ------------------------------------------------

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


READ_POLICY = """
    const policies = [...document.querySelectorAll('meta[http-equiv]')]
      .filter((meta) => meta.httpEquiv.toLowerCase() === 'content-security-policy');
    const scripts = [...document.scripts].filter((script) => !script.type || /javascript/.test(script.type));
    const styles = [...document.querySelectorAll('style, link[rel~=stylesheet]')];
    // A policy in the page governs only what comes after it.
    const first = policies[0];
    const governed = first && [...scripts, ...styles].every(
      (element) => first.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING);
    return {policies: policies.map((meta) => meta.content), governed,
            scripts: scripts.map((script) => script.src ? 'src=' + script.src : script.textContent),
            styles: styles.map((style) => style.textContent)};
"""


def check_policy_exact(page_url, driver):
    Page(driver, page_url)
    found = driver.execute_script(READ_POLICY)
    problems = []
    if len(found["policies"]) != 1 or len(found["scripts"]) != 1 or len(found["styles"]) != 1:
        problems.append("%d policies, %d scripts, %d styles: one of each expected"
                        % (len(found["policies"]), len(found["scripts"]), len(found["styles"])))
    else:
        if not found["governed"]:
            problems.append("the policy comes after a script or style it should govern")
        actual, repeated = parse_policy(found["policies"][0])
        expected = expected_policy(found["scripts"][0], found["styles"][0])
        if repeated:
            problems.append("given more than once: %s" % ", ".join(repeated))
        for key in sorted(set(actual) | set(expected)):
            if actual.get(key) != expected.get(key):
                problems.append("%s: %s, expected %s" % (key, actual.get(key, "missing"), expected.get(key, "none")))
    if problems:
        print("FAIL Content-Security-Policy %r:\n  %s" % (found["policies"], "\n  ".join(problems)))
        return 1
    print("ok   Content-Security-Policy exactly: %s" % "; ".join(sorted(expected)))
    return 0


def check_description(page_url, driver):
    Page(driver, page_url)
    description = driver.execute_script(
        "const m = document.querySelector('meta[name=description]'); return m ? m.content : '';")
    if not description.strip():
        print("FAIL no description for search results")
        return 1
    print("ok   a description for search results")
    return 0


def check_start_without_native_base64(page_url, driver):
    """The page starts and answers in a browser that has no Uint8Array.fromBase64
    (older ones), decoding its module the other way."""
    hide = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                  {"source": "delete Uint8Array.fromBase64;"})
    try:
        page = Page(driver, page_url)
        type_worked_example(page)
        screen = page.screen()
        native = driver.execute_script("return typeof Uint8Array.fromBase64")
    finally:
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": hide["identifier"]})
    missing = [figure for figure in WORKED_FIGURES if figure not in screen]
    if native != "undefined" or missing:
        print("FAIL without a native base64 decoder (fromBase64: %s): missing %r" % (native, missing))
        return 1
    print("ok   without a native base64 decoder the page starts and answers the worked example")
    return 0


# ---- How soon it answers ----------------------------------------------------------

# Set before the page's own scripts run: the time since the page was opened
# when the first prompt is on screen and its frame painted.
FIRST_PROMPT_PROBE = """
    new MutationObserver((changes, observer) => {
      const transcript = document.getElementById('transcript');
      if (transcript && transcript.getAttribute('aria-busy') === 'false' && transcript.textContent) {
        observer.disconnect();
        requestAnimationFrame(() => setTimeout(() => { window.firstPromptPainted = performance.now(); }));
      }
    }).observe(document, {subtree: true, childList: true, attributes: true, attributeFilter: ['aria-busy']});
"""


def measure_first_prompt(page_url, driver, loads=5):
    """Milliseconds from opening the page to its first prompt painted: the
    median of `loads` openings."""
    probe = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FIRST_PROMPT_PROBE})
    times = []
    try:
        for _ in range(loads):
            driver.get(page_url)
            times.append(WebDriverWait(driver, WAIT_SECONDS).until(
                lambda d: d.execute_script("return window.firstPromptPainted")))
    finally:
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": probe["identifier"]})
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--axe", required=True, help="axe-core's axe.min.js")
    parser.add_argument("--timed-passes", type=int, default=1000)
    args = parser.parse_args()
    axe_source = read_axe(args.axe)
    if axe_source is None:
        return 1

    page_url = pathlib.Path(args.page).resolve().as_uri()
    checks = [
        ("accessibility tree", lambda driver: check_accessibility_tree(page_url, driver)),
        ("axe-core", lambda driver: check_axe(page_url, driver, axe_source)),
        ("Content-Security-Policy", lambda driver: check_policy_exact(page_url, driver)),
        ("description", lambda driver: check_description(page_url, driver)),
        ("start without fromBase64", lambda driver: check_start_without_native_base64(page_url, driver)),
    ]
    driver = start_browser(900, 1000)
    try:
        failures = run_checks(driver, checks)
        print("     first prompt painted %.1f ms after opening the page (median of 5)"
              % measure_first_prompt(page_url, driver))
        print("     Enter to answer painted after %d passes: %.1f ms (median of 10)"
              % (args.timed_passes, measure_enter_to_answer(page_url, driver, args.timed_passes)))
    finally:
        driver.quit()
    print("%d failed" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
