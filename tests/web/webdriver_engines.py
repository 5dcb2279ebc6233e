"""Chromium and WebKitGTK through WebDriver (Selenium): Debian's chromium
through chromedriver, with what its DevTools protocol adds (device and
media emulation, CPU throttling, an input method's composition, touch,
raw key events, screenshots of a box, the accessibility tree, scripts run
past the page's policy); WebKitGTK's MiniBrowser through WebKitWebDriver,
under an Xvfb of its own when there is no display."""

import base64
import contextlib
import json
import os
import shutil
import subprocess

import screen_pixels
import waiting
import xvfb
from ax_tree import AccessibilityTree
from driver import VIOLATIONS_PROBE, Browser, EngineMissing
from keys import CONTROL, CTRL_V, SHIFT
from probes import probe

# Where Debian's packages put each engine, and the package to install for it.
CHROMIUM = ("/usr/bin/chromium", "/usr/bin/chromedriver", "chromium chromium-driver")
# How the suite starts Chromium: headless, without a GPU or /dev/shm (small
# in containers). Chromium will not start as root with its sandbox on, so
# only root's run turns it off; anyone else's keeps it.
CHROMIUM_FLAGS = ("--headless=new", "--disable-dev-shm-usage", "--disable-gpu") + (
    ("--no-sandbox",) if hasattr(os, "geteuid") and os.geteuid() == 0 else ())
WEBKIT = ("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "/usr/bin/WebKitWebDriver",
          "webkit2gtk-driver xvfb xauth")


class SeleniumBrowser(Browser):
    """What WebDriver's own commands give both engines: scripts, keys and
    the pointer's actions at a point."""
    abilities = frozenset({"pointer"})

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

    def _ask_viewport(self, width, height):
        # The window's size holds its frame too (in WebKitGTK's MiniBrowser,
        # its toolbar), and the page hears of a new size after the driver
        # says it is set. Each try asks for the window the viewport needs,
        # given the frame the last one showed, and waits until the page's
        # viewport follows; more tries when the frame was not yet known.
        for _ in range(3):
            inner = self.viewport_size()
            if inner == [width, height]:
                return
            window = self.driver.get_window_size()
            asked = {"width": window["width"] + width - inner[0], "height": window["height"] + height - inner[1]}
            self.driver.set_window_size(asked["width"], asked["height"])
            taken = self.driver.get_window_size()
            if taken != asked:
                raise AssertionError("a viewport of %d × %d asked a window of %r, which took %r"
                                     % (width, height, asked, taken))
            if taken != window:
                waiting.until(self.viewport_size, lambda size, before=inner: size != before,
                              "the viewport did not follow the window from %r" % (inner,))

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

    # ---- the pointer, by WebDriver's actions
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

    def back(self):
        self.driver.back()

    def quit(self):
        self.driver.quit()


class Chromium(SeleniumBrowser):
    """Chromium, with what its DevTools protocol adds."""
    name = "chromium"
    abilities = frozenset({"preload", "devtools", "pointer"})

    def __init__(self, width=900, height=1000, prefs=None):
        for path in CHROMIUM[:2]:
            if not os.path.exists(path):
                raise EngineMissing("no %s: install Debian's %s" % (path, CHROMIUM[2]))
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM[0]
        for argument in CHROMIUM_FLAGS + ("--window-size=%d,%d" % (width, height),):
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
        """The viewport at width × height for what runs inside, as it was
        after; on a phone, the device emulation (a mobile viewport, touch),
        taken off after."""
        if not phone:
            with super().viewport(width, height, phone):
                yield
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
    def touch(self, kind, x=None, y=None):
        """A finger's touchStart, touchMove (at x, y) or touchEnd."""
        self.cdp("Input.dispatchTouchEvent", type=kind, touchPoints=[] if x is None else [{"x": x, "y": y}])

    def tap_at(self, x, y):
        """A finger on the screen at (x, y) and off again, and the click the
        browser makes of the tap a moment later: the keys after wait for it,
        or it would move the caret under them."""
        self.script("""
            window.tapClicked = false;
            addEventListener('click', () => { window.tapClicked = true; }, {once: true, capture: true});""")
        self.touch("touchStart", x, y)
        self.touch("touchEnd")
        self.wait("return window.tapClicked", "the tap made no click")

    def press(self, element_id, phone=False):
        """A click, or on a phone a tap, in the middle of the element."""
        x, y = self.center(element_id)
        if phone:
            self.tap_at(x, y)
        else:
            self.click_at(x, y)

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
            try:
                self.xvfb = xvfb.start_xvfb()
            except xvfb.XvfbMissing as error:
                raise EngineMissing(str(error)) from None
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
        waiting.until(lambda: subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True).stdout,
                      lambda held: held == text.encode("utf-8"), "xclip did not take the text onto the clipboard")
        self.keys(CTRL_V)

    def quit(self):
        try:
            super().quit()
        finally:
            self._stop_xvfb()

    def _stop_xvfb(self):
        if self.xvfb is not None:
            xvfb.stop_xvfb(self.xvfb)
            self.xvfb = None
