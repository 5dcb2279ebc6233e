"""The browser the page's tests drive, one interface for the three engines
people meet the page in: Blink (Debian's chromium, through chromedriver),
WebKit (WebKitGTK's MiniBrowser through WebKitWebDriver, under an Xvfb of
its own when there is no display) and Gecko (Debian's firefox-esr,
headless, through firefox_driver.mjs: puppeteer-core over WebDriver BiDi).

A browser opens the page (in either view) and waits until it is ready,
runs a script in it, presses keys where the focus is (WebDriver's key
codes below, a modifier held until given again), pastes through the system
clipboard, clicks an element, and says what left the page. What one
engine's driver cannot do is None there (`preload`), and the test that
needs it says so. Chromium adds what only its DevTools protocol can do:
device and media emulation, CPU throttling, an input method's composition,
touch, raw key events, screenshots of a box, the accessibility tree, and
scripts run past the page's policy (axe-core).
"""

import base64
import contextlib
import json
import os
import pathlib
import shutil
import subprocess
import time

import screen_pixels
from facts import CANNOT_RUN

HERE = pathlib.Path(__file__).resolve().parent
WAIT_SECONDS = 60

# WebDriver's key codes, which every driver here takes.
BACKSPACE = "\ue003"
TAB = "\ue004"
RETURN = "\ue006"  # Enter on the main keys: code "Enter" in every driver here
# Enter as WebDriver names it: Chromium's and Firefox's drivers send the
# numeric keypad's (code "NumpadEnter"), WebKitGTK's the main key's.
ENTER = "\ue007"
SHIFT = "\ue008"
CONTROL = "\ue009"
END = "\ue010"
HOME = "\ue011"
LEFT = "\ue012"
RIGHT = "\ue014"
CTRL_D = CONTROL + "d" + CONTROL
CTRL_Z = CONTROL + "z" + CONTROL
SHIFT_TAB = SHIFT + TAB + SHIFT
SELECT_LEFT = SHIFT + LEFT + SHIFT

# Where Debian's packages put each engine, and the package to install for it.
CHROMIUM = ("/usr/bin/chromium", "/usr/bin/chromedriver", "chromium chromium-driver")
WEBKIT = ("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "/usr/bin/WebKitWebDriver",
          "webkit2gtk-driver xvfb xauth")
FIREFOX = "/usr/bin/firefox-esr"


def probe(*names):
    """The JavaScript probe probes/`name`.js: a function's body, run with
    its `arguments`, giving its value (a promise's awaited). More than one
    name: the probes one after the other, the first ones giving what the
    last uses (probes/visible.js)."""
    return "".join((HERE / "probes" / (name + ".js")).read_text(encoding="utf-8") for name in names)


# Set before the page's own script runs, where the engine can: every
# Content-Security-Policy violation, kept.
VIOLATIONS_PROBE = probe("policy_violations")


class EngineMissing(Exception):
    """The engine's package is not installed; the message says which."""


class Browser:
    """What every engine does; each subclass drives one."""
    name = None
    # Whether a script can run before the page's own (a preload): then the
    # policy's violations are seen from the very start.
    can_preload = False
    # Whether Enter on a focused button, pressed through the driver, clicks
    # it, as it does for a person in every engine.
    keys_activate_buttons = True

    def __init__(self):
        self.resources = []  # requests seen through each page's timings, before it was left
        self.violations = []

    # ---- to be given by each engine
    def version(self):
        raise NotImplementedError

    def _open(self, url):
        raise NotImplementedError

    def script(self, body, *args):
        """Runs `body` as a function's body in the page with `args` as its
        `arguments`; its value, a promise's awaited. JSON-like values only."""
        raise NotImplementedError

    def keys(self, keys):
        """Presses `keys` where the focus is, as a person types them."""
        raise NotImplementedError

    def click(self, selector):
        """The mouse's left button on the middle of the element `selector`."""
        raise NotImplementedError

    def paste(self, text):
        """`text` on the system clipboard, then Ctrl-V where the focus is:
        the browser's own paste. Here the page writes the clipboard, where
        its engine lets it (an engine may have to allow it first)."""
        error = self.script("""
            return navigator.clipboard.writeText(arguments[0]).then(() => null, (error) => String(error));""", text)
        if error is not None:
            raise AssertionError("the clipboard took no text: " + error)
        self.keys(CTRL_V)

    def resize(self, width, height):
        """The page's viewport (innerWidth × innerHeight) made width × height."""
        raise NotImplementedError

    def radios_in_groups(self, name):
        """The ids of the radio buttons inside each group that the engine's
        own accessibility names `name` (the role and name a screen reader
        gets), a sorted list per group; None where the driver cannot ask."""
        return None

    def preload(self, source):
        """Runs `source` in every page opened after, before the page's own
        script; a handle for unpreload, or None where the driver cannot."""
        return None

    def unpreload(self, handle):
        pass

    def engine_requests(self):
        """The URLs the engine's own network log has, since the last call;
        None where its driver has none."""
        return None

    def errors(self):
        """The errors the page's console had, since the last call; None where
        the driver cannot read them."""
        return None

    def quit(self):
        raise NotImplementedError

    # ---- the same for every engine
    def open(self, url):
        """Opens the page at `url` in its console view and waits until it is
        ready and settled."""
        self._leave()
        self._open(url)
        if not self.can_preload:
            self.script(VIOLATIONS_PROBE)
        failure = self.wait(probe("ready_or_failed"), "the page did not get ready", CANNOT_RUN)
        if failure is not True:
            raise AssertionError("the page did not start: " + failure)
        self.settle()

    def load(self, url):
        """Opens `url`, without waiting for the page to get ready."""
        self._leave()
        self._open(url)

    def open_form(self, url):
        """Opens the page at `url` in its form view ("#form": a fresh page,
        as the same address with its fragment would only move within the
        page already open) and waits for its answers; the form's state."""
        self._leave()
        self._open("about:blank")
        self._open(url + "#form")
        if not self.can_preload:
            self.script(VIOLATIONS_PROBE)
        return self.form_settle()

    def _leave(self):
        """What the page in view saw, kept before it is left."""
        try:
            found = self.script(probe("left_behind"))
        except Exception:  # noqa: BLE001 - nothing open yet
            return
        if found:
            self.resources += found[0]
            self.violations += found[1]

    def wait(self, condition, what, *args, seconds=WAIT_SECONDS):
        """Waits until the script `condition`, given `args`, gives a true
        value; that value."""
        deadline = time.monotonic() + seconds
        while True:
            value = self.script(condition, *args)
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("%s in %d s" % (what, seconds))
            time.sleep(0.005)

    def settle(self):
        """Waits until every line sent has its output on screen."""
        self.wait("return document.getElementById('transcript').getAttribute('aria-busy') === 'false'",
                  "the page did not settle")

    def type(self, keys):
        """`keys` pressed where the focus is, then the page settled."""
        self.keys(keys)
        self.settle()

    def type_lines(self, lines):
        """Each of `lines` typed and sent by Enter where the focus is, the
        page settled after each."""
        for line in lines:
            self.type(line + ENTER)

    def seen(self):
        """(requests, violations) since the start: every request any means
        saw, and every policy violation reported."""
        self._leave()
        return self.resources + (self.engine_requests() or []), self.violations

    def focused(self):
        """The id of what has the focus, or "nothing"."""
        return self.script("const e = document.activeElement; return e === document.body || e === null ? "
                           "'nothing' : e.id || e.tagName")

    def value(self, element_id):
        """The text in the field `element_id`."""
        return self.script("return document.getElementById(arguments[0]).value", element_id)

    def status(self):
        """The console's status line, as shown."""
        return self.script("return document.getElementById('status').innerText")

    def line_open(self):
        return self.script("return !document.getElementById('line').disabled")

    def screen(self):
        """The transcript's text, as a person copies it."""
        return self.script("return document.getElementById('transcript').textContent")

    def drawn_screen(self):
        """(the transcript's lines as drawn, what is wrong with how it is
        drawn, each line's box of ink): probes/drawn_screen.js."""
        return self.script(probe("clips_around", "drawn_screen"))

    def screen_problems(self, expected):
        """How the screen differs from `expected`, what a console shows: in
        the text it holds, in the text as drawn, or in what is in view."""
        problems = []
        text = self.screen()
        if text != expected:
            problems.append("screen %s" % difference(text, expected))
        drawn, layout, _ = self.drawn_screen()
        if drawn != expected:
            problems.append("screen as drawn %s" % difference(drawn, expected))
        return problems + layout

    def wait_for_failure(self):
        """Waits until the page says it cannot run the program."""
        self.wait("return document.getElementById('status').textContent.includes(arguments[0])",
                  "the page did not say it cannot run", CANNOT_RUN)

    def text_box(self, text, start=0, length=None):
        """The box of `text`'s characters from `start` (all, or `length`)
        where it first stands in the transcript, with its vertical middle."""
        box = self.script(probe("text_box"), text, start, len(text) - start if length is None else length)
        if box is None:
            raise AssertionError("%r is not on the screen" % text)
        return box

    def form_settle(self):
        """Waits until the answers for the form as it stands are shown (or
        none are due); the form's state (probes/form_state.js)."""
        # As one JSON string: WebKitGTK's driver is slow with objects.
        return json.loads(self.wait(probe("form_state"), "the form's answers did not come"))

    def form_state(self):
        """The form as it stands, its answers perhaps still to come."""
        return json.loads(self.script(probe("form_state"), True))


CTRL_V = CONTROL + "v" + CONTROL


def difference(actual, expected):
    """`actual` and `expected`, whole when short, else around where they part."""
    if len(actual) + len(expected) < 4000:
        return "\n%s\nexpected:\n%s" % (actual, expected)
    at = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b), min(len(actual), len(expected)))
    return "differs at character %d\n%r\nexpected\n%r" % (
        at, actual[max(0, at - 200):at + 200], expected[max(0, at - 200):at + 200])


# ---- Chromium and WebKitGTK, through Selenium ------------------------------------------

class SeleniumBrowser(Browser):
    def __init__(self, driver):
        super().__init__()
        self.driver = driver

    def script(self, body, *args):
        return self.driver.execute_script(body, *args)

    def keys(self, keys):
        from selenium.webdriver.common.action_chains import ActionChains
        chain = ActionChains(self.driver, duration=0)
        held = set()
        for key in keys:
            if key in (SHIFT, CONTROL):
                (chain.key_up if key in held else chain.key_down)(key)
                held ^= {key}
            else:
                chain.send_keys(key)
        chain.perform()

    def click(self, selector):
        from selenium.webdriver.common.by import By
        self.driver.find_element(By.CSS_SELECTOR, selector).click()

    def _open(self, url):
        self.driver.get(url)

    def resize(self, width, height):
        # The window's size holds its frame too (in WebKitGTK's MiniBrowser,
        # its toolbar): set once, then again less what the frame took.
        self.driver.set_window_size(width, height)
        inner = self.script("return [innerWidth, innerHeight]")
        if inner != [width, height]:
            self.driver.set_window_size(2 * width - inner[0], 2 * height - inner[1])

    def radios_in_groups(self, name):
        # WebDriver's computed role and label, element by element: every
        # element of the page's main part is asked, so a group made some
        # other way than a fieldset counts too.
        from selenium.common.exceptions import WebDriverException
        from selenium.webdriver.common.by import By

        def role(element):
            # WebKitGTK's driver fails the question for an element that is
            # not in the accessibility tree (one hidden, a plain text's box):
            # it has no role.
            try:
                return element.aria_role
            except WebDriverException:
                return None

        found = []
        for element in self.driver.find_elements(By.CSS_SELECTOR, "main *"):
            if role(element) != "group" or " ".join(element.accessible_name.split()) != name:
                continue
            found.append(sorted(inner.get_attribute("id") for inner in element.find_elements(By.CSS_SELECTOR, "*")
                                if role(inner) == "radio"))
        return found

    def quit(self):
        self.driver.quit()


class Chromium(SeleniumBrowser):
    """Chromium, with what its DevTools protocol adds."""
    name = "chromium"
    can_preload = True

    def __init__(self, width=900, height=1000, prefs=None):
        for path in CHROMIUM[:2]:
            if not os.path.exists(path):
                raise EngineMissing("no %s: install Debian's %s" % (path, CHROMIUM[2]))
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM[0]
        for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                         "--window-size=%d,%d" % (width, height)):
            options.add_argument(argument)
        if prefs:
            # The profile's preferences: settings a person makes, such as font sizes.
            options.add_experimental_option("prefs", prefs)
        # Every network event and every console message, read back at the end.
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        super().__init__(webdriver.Chrome(service=Service(CHROMIUM[1]), options=options))
        self.preload(VIOLATIONS_PROBE)
        self.clipboard_granted = False

    def cdp(self, command, **params):
        """A command of Chromium's DevTools protocol; its result."""
        return self.driver.execute_cdp_cmd(command, params)

    def preload(self, source):
        return self.cdp("Page.addScriptToEvaluateOnNewDocument", source=source)["identifier"]

    def unpreload(self, handle):
        self.cdp("Page.removeScriptToEvaluateOnNewDocument", identifier=handle)

    def version(self):
        return "Chromium " + self.driver.capabilities["browserVersion"]

    def grant_clipboard(self):
        """Lets the page read and write the clipboard without asking."""
        if not self.clipboard_granted:
            self.cdp("Browser.grantPermissions", permissions=["clipboardReadWrite", "clipboardSanitizedWrite"])
            self.clipboard_granted = True

    def paste(self, text):
        self.grant_clipboard()
        super().paste(text)

    def copied_by_ctrl_c(self):
        """The system clipboard emptied (and done with), Ctrl-C pressed where
        the focus is, then the clipboard's text."""
        self.grant_clipboard()
        self.script("return navigator.clipboard.writeText('').then(() => null, () => null)")
        self.keys(CONTROL + "c" + CONTROL)
        return self.script("return navigator.clipboard.readText().catch((error) => 'the clipboard: ' + error)")

    def engine_requests(self):
        requests = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                requests.append(message["params"]["request"]["url"])
            elif message["method"] == "Network.webSocketCreated":
                requests.append(message["params"]["url"])
        return requests

    def errors(self):
        return [entry["message"] for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def run_past_policy(self, source):
        """Runs the script `source` in the page through the DevTools
        protocol: the page's policy lets no script of its own load one."""
        self.cdp("Runtime.evaluate", expression=source)

    # ---- emulation
    @contextlib.contextmanager
    def viewport(self, width, height, phone):
        """The window at width × height for what runs inside; on a phone,
        the device emulation (a mobile viewport, touch), taken off after."""
        if not phone:
            self.driver.set_window_size(width, height)
            try:
                yield
            finally:
                self.driver.set_window_size(900, 1000)
            return
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=2, mobile=True)
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=True)
        try:
            yield
        finally:
            self.cdp("Emulation.setTouchEmulationEnabled", enabled=False)
            self.cdp("Emulation.clearDeviceMetricsOverride")

    @contextlib.contextmanager
    def emulated_media(self, **features):
        """The page seen with the media features given (forced_colors="active",
        prefers_reduced_motion="reduce", prefers_color_scheme="dark"), taken
        off after."""
        self.cdp("Emulation.setEmulatedMedia", features=[
            {"name": name.replace("_", "-"), "value": value} for name, value in features.items()])
        try:
            yield
        finally:
            self.cdp("Emulation.setEmulatedMedia", features=[])

    def color_scheme(self, scheme):
        """The page seen with the system's colour scheme `scheme`."""
        return self.emulated_media(prefers_color_scheme=scheme)

    @contextlib.contextmanager
    def cpu_slowed(self, rate):
        """The CPU slowed `rate` times (1: full speed), back to full after."""
        self.cdp("Emulation.setCPUThrottlingRate", rate=rate)
        try:
            yield
        finally:
            self.cdp("Emulation.setCPUThrottlingRate", rate=1)

    # ---- input as the system delivers it
    def compose(self, text):
        """An input method's composition at the caret, `text` as composed so far."""
        self.cdp("Input.imeSetComposition", text=text, selectionStart=len(text), selectionEnd=len(text))

    def insert_text(self, text):
        """`text` as an input method commits it (ending any composition)."""
        self.cdp("Input.insertText", text=text)

    def enter_key(self, key_code):
        """Enter pressed down as the system delivers it, with the key code it
        reports (229 when an input method took the key); during a composition
        the browser marks it as composing."""
        self.cdp("Input.dispatchKeyEvent", type="rawKeyDown", key="Enter", code="Enter",
                 windowsVirtualKeyCode=key_code, nativeVirtualKeyCode=key_code)

    def enter_down_and_up(self):
        """Enter as the system delivers the key, down and up: no waiting."""
        for kind in ("rawKeyDown", "keyUp"):
            self.cdp("Input.dispatchKeyEvent", type=kind, key="Enter", code="Enter", windowsVirtualKeyCode=13,
                     nativeVirtualKeyCode=13)

    def soft_enter(self):
        """The Enter (or "send") key of a phone's keyboard: no physical key,
        so no code; the key code Enter's."""
        for kind in ("keyDown", "keyUp"):
            self.cdp("Input.dispatchKeyEvent", type=kind, key="Enter", code="", windowsVirtualKeyCode=13, text="\r")

    def key_event(self, **event):
        """One key event of the DevTools protocol, as given."""
        self.cdp("Input.dispatchKeyEvent", **event)

    # ---- the pointer and touch
    def _pointer(self):
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        return ActionBuilder(self.driver, duration=0)

    def click_at(self, x, y, clicks=1):
        """The mouse's left button clicked `clicks` times at (x, y) in the viewport."""
        actions = self._pointer()
        actions.pointer_action.move_to_location(round(x), round(y))
        for _ in range(clicks):
            actions.pointer_action.pointer_down().pointer_up()
        actions.perform()

    def drag(self, start, end):
        """The mouse's left button pressed at `start` (x, y), moved to `end`, released."""
        actions = self._pointer()
        actions.pointer_action.move_to_location(round(start[0]), round(start[1])).pointer_down()
        actions.pointer_action.move_to_location(round(end[0]), round(end[1])).pointer_up()
        actions.perform()

    def drag_over(self, box):
        """A drag with the mouse from the left of the text box `box` to its
        right, along its middle."""
        self.drag((box["left"] + 1, box["middle"]), (box["right"] - 1, box["middle"]))

    def wheel(self, delta_y):
        """The mouse wheel turned by `delta_y` CSS px."""
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).scroll_by_amount(0, round(delta_y)).perform()

    def touch(self, kind, x=None, y=None):
        """A finger's touchStart, touchMove (at x, y) or touchEnd."""
        self.cdp("Input.dispatchTouchEvent", type=kind, touchPoints=[] if x is None else [{"x": x, "y": y}])

    def tap_at(self, x, y):
        """A finger on the screen at (x, y) and off again."""
        self.touch("touchStart", x, y)
        self.touch("touchEnd")
        time.sleep(0.2)  # the click the browser makes of the tap comes after

    def center(self, element_id):
        """The middle of the element, scrolled into view, once the page has
        stopped scrolling (Space on a page scrolls it smoothly)."""
        return self.script(probe("center"), element_id)

    def press(self, element_id, phone=False):
        """A click, or on a phone a tap, in the middle of the element."""
        x, y = self.center(element_id)
        if not phone:
            self.click_at(x, y)
            return
        # The browser makes a click of the tap a moment later: the keys
        # wait for it, or it would move the caret under them.
        self.script("""
            window.tapClicked = false;
            addEventListener('click', () => { window.tapClicked = true; }, {once: true, capture: true});""")
        self.touch("touchStart", x, y)
        self.touch("touchEnd")
        self.wait("return window.tapClicked", "the tap made no click")

    def back(self):
        self.driver.back()

    # ---- the form, as a person at a keyboard or a phone fills it
    def type_trade(self, market, buy, sell, shares, by_keys=True, phone=False):
        """The market chosen, then the buy field pressed and each field's
        old text deleted and the new typed, moving on to the next field by
        Tab (on a phone by its keyboard's Enter, "next"). With `by_keys`
        false, a field's text comes in one piece, as from a phone's
        keyboard (its suggestions, its paste) or an input method. The form's
        state once its answers are in."""
        # On a phone the market is tapped every time (the choice, made or
        # not): a tap on the buy price straight after the keyboard's text
        # went to the share count leaves the field taking no text under
        # the browser's touch emulation.
        if phone or self.form_state()["market"] != market:
            self.press("market-" + market, phone)
        self.press("buy", phone)
        if phone:
            self._type_on_phone((buy, sell, shares))
            return self.form_settle()
        for index, text in enumerate((buy, sell, shares)):
            self.keys((TAB if index else "") + CONTROL + "a" + CONTROL + BACKSPACE + (text if by_keys else ""))
            if text and not by_keys:
                self.insert_text(text)
        return self.form_settle()

    def _type_on_phone(self, texts):
        """A phone's keyboard, in the field the tap focused: each field's
        text replaces what it held as the keyboard's suggestion does (a
        composition over the old text, then committed), and its Enter
        ("next") moves to the next field. Under the browser's touch
        emulation the first field may not yet take the text just after
        the tap: it is given again until it holds it."""
        self.wait("return document.activeElement.id === 'buy'", "the tap did not focus the buy price")
        for index, text in enumerate(texts):
            if index:
                self.soft_enter()
            for _ in range(20):
                old = self.script("return document.activeElement.value")
                if old == text:
                    break
                self.cdp("Input.imeSetComposition", text=text, selectionStart=len(text), selectionEnd=len(text),
                         replacementStart=0, replacementEnd=len(old))
                self.insert_text(text)
                if index:
                    break
                time.sleep(0.02)

    # ---- what is drawn
    def shot(self, box, margin):
        """(rows of pixels, device pixels per CSS pixel) of the page's box
        {x, y, width, height}, in CSS pixels of the viewport, and `margin`
        CSS pixels around it."""
        clip = {"x": box["x"] - margin, "y": box["y"] - margin,
                "width": box["width"] + 2 * margin, "height": box["height"] + 2 * margin, "scale": 1}
        data = self.cdp("Page.captureScreenshot", format="png", clip=clip)["data"]
        rows = screen_pixels.decode_png(base64.b64decode(data))
        return rows, len(rows[0]) / clip["width"]

    def box(self, element_id):
        """The element's box {x, y, width, height} in the viewport."""
        return self.script(probe("box"), element_id)

    def save_screenshot(self, path):
        self.driver.save_screenshot(str(path))

    def lines_without_ink(self):
        """The lines in view with characters but no ink on a screenshot: no
        pixel in their box far from the console's background (text drawn
        in its background's colour, or not at all)."""
        lines, _, boxes = self.drawn_screen()
        return self.script(probe("lines_without_ink"), self.driver.get_screenshot_as_base64(),
                           lines.split("\n"), boxes)

    def accessibility_tree(self):
        return AccessibilityTree(self)

    def run_axe(self, axe_source, rules=None):
        """axe-core's results on the page as it stands: every rule it has
        (the ones it leaves off by default among them), or `rules`."""
        self.run_past_policy(axe_source)
        return self.script(probe("run_axe"), rules)


class AccessibilityTree:
    """The page's whole accessibility tree, as Chromium gives it to screen
    readers, with a way to find the node of a DOM element."""

    def __init__(self, browser):
        self.browser = browser
        nodes = browser.cdp("Accessibility.getFullAXTree")["nodes"]
        self.by_id = {node["nodeId"]: node for node in nodes}
        self.by_dom = {node["backendDOMNodeId"]: node for node in nodes if "backendDOMNodeId" in node}

    def of_element(self, element_id):
        document = self.browser.cdp("DOM.getDocument")
        found = self.browser.cdp("DOM.querySelector", nodeId=document["root"]["nodeId"], selector="#" + element_id)
        backend = self.browser.cdp("DOM.describeNode", nodeId=found["nodeId"])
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


def description(node):
    return (node or {}).get("description", {}).get("value", "")


def ax_property(node, key):
    for entry in (node or {}).get("properties", []):
        if entry["name"] == key:
            return entry["value"].get("value")
    return None


class WebKit(SeleniumBrowser):
    """WebKitGTK's MiniBrowser in automation mode. It needs an X display:
    the one given in DISPLAY, else an Xvfb started here and stopped at quit.
    Its clipboard is that display's, which xclip fills as any program a
    person copies from would."""
    name = "webkit"

    def __init__(self, width=900, height=1000):
        for path in WEBKIT[:2]:
            if not os.path.exists(path):
                raise EngineMissing("no %s: install Debian's %s" % (path, WEBKIT[2]))
        for program in ("Xvfb", "xclip"):
            if shutil.which(program) is None:
                raise EngineMissing("no %s: install Debian's %s" % (program, "xvfb xauth xclip"))
        self.xvfb = None
        if not os.environ.get("DISPLAY"):
            self.xvfb = start_xvfb()
        from selenium import webdriver
        options = webdriver.WebKitGTKOptions()
        options.binary_location = WEBKIT[0]
        options.add_argument("--automation")
        options.add_argument("--geometry=%dx%d" % (width, height))
        try:
            driver = webdriver.WebKitGTK(executable_path=WEBKIT[1], options=options)
        except Exception:
            self._stop_xvfb()
            raise
        super().__init__(driver)

    def version(self):
        return "WebKitGTK %s (%s)" % (self.driver.capabilities.get("browserVersion", "?"),
                                      subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "libwebkit2gtk-4.1-0"],
                                                     capture_output=True, text=True).stdout)

    def paste(self, text):
        # xclip forks, and serves the clipboard until another owner takes it.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode("utf-8"), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Its parent may end before it owns the clipboard: until another
        # program reads the text back, Ctrl-V may paste the text before.
        deadline = time.monotonic() + 10
        while subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True).stdout != \
                text.encode("utf-8"):
            if time.monotonic() > deadline:
                raise AssertionError("xclip did not take the text onto the clipboard")
            time.sleep(0.02)
        self.keys(CTRL_V)

    def quit(self):
        try:
            super().quit()
        finally:
            self._stop_xvfb()

    def _stop_xvfb(self):
        if self.xvfb is not None:
            self.xvfb.terminate()
            self.xvfb.wait()
            del os.environ["DISPLAY"]
            self.xvfb = None


def start_xvfb():
    """An Xvfb on the first free display, set as DISPLAY for what runs after."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten",
                                "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as displays:
        number = displays.readline().strip()
    if not number:
        process.kill()
        raise EngineMissing("Xvfb did not start")
    os.environ["DISPLAY"] = ":" + number
    return process


# ---- Firefox, through firefox_driver.mjs ------------------------------------------------

class Firefox(Browser):
    name = "firefox"
    can_preload = True
    # Keys pressed over BiDi reach a focused button (keydown, keypress and
    # keyup, trusted) but Firefox 153 does not click it: not even a plain
    # button on an empty page, headless or under Xvfb. A person's Enter does.
    keys_activate_buttons = False

    def __init__(self, width=900, height=1000):
        if not os.path.exists(FIREFOX):
            raise EngineMissing("no %s: install Debian's firefox-esr" % FIREFOX)
        if not (HERE / "node_modules" / "puppeteer-core").is_dir():
            raise EngineMissing("no puppeteer-core: run `npm ci --prefix tests/web`")
        super().__init__()
        environment = dict(os.environ, PUPPETEER_SKIP_DOWNLOAD="1")
        self.process = subprocess.Popen(
            ["node", str(HERE / "firefox_driver.mjs"), "--firefox", FIREFOX,
             "--width", str(width), "--height", str(height)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=environment, text=True, encoding="utf-8")
        first = self.process.stdout.readline()
        if not first:
            raise AssertionError("firefox_driver.mjs did not start Firefox")
        self.browser_version = json.loads(first)["version"]
        self.next_id = 0
        self.requests_seen, self.errors_seen = [], []
        self.preload(VIOLATIONS_PROBE)

    def preload(self, source):
        return self.call("preload", source=source)

    def unpreload(self, handle):
        self.call("unpreload", identifier=handle)

    def call(self, op, **arguments):
        self.next_id += 1
        self.process.stdin.write(json.dumps(dict(arguments, id=self.next_id, op=op)) + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline()
        if not answer:
            raise AssertionError("firefox_driver.mjs ended (%s)" % op)
        answer = json.loads(answer)
        if "error" in answer:
            raise AssertionError("Firefox, %s: %s" % (op, answer["error"]))
        return answer["value"]

    def version(self):
        return "Firefox " + self.browser_version.split("/")[-1]

    def _open(self, url):
        self.call("open", url=url)

    def script(self, body, *args):
        return self.call("script", body=body, args=list(args))

    def keys(self, keys):
        self.call("keys", keys=keys)

    def click(self, selector):
        self.call("click", selector=selector)

    def resize(self, width, height):
        self.call("size", width=width, height=height)

    def radios_in_groups(self, name):
        return self.call("radiosInGroups", name=name)

    def _observed(self):
        found = self.call("observed")
        self.requests_seen += found["requests"]
        self.errors_seen += found["errors"]

    def engine_requests(self):
        self._observed()
        requests, self.requests_seen = self.requests_seen, []
        return requests

    def errors(self):
        self._observed()
        errors, self.errors_seen = self.errors_seen, []
        return errors

    def quit(self):
        try:
            self.process.stdin.write(json.dumps({"op": "quit"}) + "\n")
            self.process.stdin.close()
            self.process.wait(timeout=30)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()


ENGINES = {"chromium": Chromium, "webkit": WebKit, "firefox": Firefox}


@contextlib.contextmanager
def started(name, width=900, height=1000, **options):
    """The engine `name` started, and quit after."""
    browser = ENGINES[name](width, height, **options)
    try:
        yield browser
    finally:
        browser.quit()
