"""The three browser engines people meet the page in, behind one interface,
so that each check of the page is written once: Blink (Debian's chromium,
through chromedriver), WebKit (WebKitGTK's MiniBrowser through
WebKitWebDriver, under an Xvfb of its own when there is no display) and
Gecko (Debian's firefox-esr, headless, through firefox_driver.mjs:
puppeteer-core over WebDriver BiDi).

An engine opens a page and waits until it is ready, runs a script in it,
presses keys where the focus is (WebDriver's key codes: ENTER, CONTROL...,
a modifier held until given again), pastes through the system clipboard,
clicks an element, and says what left the page. What one engine's driver
cannot do is None there (`preload`), and the check that needs it says so.
"""

import contextlib
import json
import os
import shutil
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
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

# Where Debian's packages put each engine, and the package to install for it.
CHROMIUM = ("/usr/bin/chromium", "/usr/bin/chromedriver", "chromium chromium-driver")
WEBKIT = ("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "/usr/bin/WebKitWebDriver",
          "webkit2gtk-driver xvfb xauth")
FIREFOX = "/usr/bin/firefox-esr"

# The page is ready: its first prompt shown, the line open.
READY = "return document.body.dataset.ready === 'true'"
# Ready, or else what the page says when it cannot run.
READY_OR_FAILED = """
    if (document.body.dataset.ready === 'true') return true;
    const status = document.getElementById('status');
    return status && status.textContent.includes('无法运行') ? status.textContent : null;"""
# Every request the page made since it was opened that the browser kept a
# timing for: what a script can see of the page's requests in any engine.
RESOURCES = "return performance.getEntriesByType('resource').map((entry) => entry.name)"
# Set before the page's own script runs, where the engine can: every
# Content-Security-Policy violation, kept.
VIOLATIONS_PROBE = """
    window.policyViolations = [];
    document.addEventListener('securitypolicyviolation', (event) =>
      window.policyViolations.push(event.violatedDirective + ' ' + event.blockedURI));"""


class EngineMissing(Exception):
    """The engine's package is not installed; the message says which."""


class Engine:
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

    def click(self, element_id):
        """The mouse's left button on the middle of element `element_id`."""
        raise NotImplementedError

    def paste(self, text):
        """`text` on the system clipboard, then Ctrl-V where the focus is:
        the browser's own paste. Here the page writes the clipboard, where
        its engine lets it (an engine may have to allow it first)."""
        error = self.script("""
            return navigator.clipboard.writeText(arguments[0]).then(() => null, (error) => String(error));""", text)
        if error is not None:
            raise AssertionError("the clipboard took no text: " + error)
        self.keys(CONTROL + "v" + CONTROL)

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
        """Opens `url` and waits until the page is ready and settled."""
        self._leave()
        self._open(url)
        if not self.can_preload:
            self.script(VIOLATIONS_PROBE)
        failure = self.wait(READY_OR_FAILED, "the page did not get ready")
        if failure is not True:
            raise AssertionError("the page did not start: " + failure)
        self.settle()

    def _leave(self):
        """What the page in view saw, kept before it is left."""
        try:
            found = self.script("return [%s, window.policyViolations || []]"
                                % RESOURCES.replace("return ", ""))
        except Exception:  # noqa: BLE001 - nothing open yet
            return
        if found:
            self.resources += found[0]
            self.violations += found[1]

    def wait(self, condition, what, seconds=WAIT_SECONDS):
        """Waits until the script `condition` gives a true value."""
        deadline = time.monotonic() + seconds
        while True:
            value = self.script(condition)
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("%s in %d s" % (what, seconds))
            time.sleep(0.02)

    def settle(self):
        """Waits until every line sent has its output on screen."""
        self.wait("return document.getElementById('transcript').getAttribute('aria-busy') === 'false'",
                  "the page did not settle")

    def seen(self):
        """(requests, violations) since the start: every request any means
        saw, and every policy violation reported."""
        self._leave()
        return self.resources + (self.engine_requests() or []), self.violations


# ---- Chromium and WebKitGTK, through Selenium ------------------------------------------

class SeleniumEngine(Engine):
    def __init__(self, driver):
        super().__init__()
        self.driver = driver

    def script(self, body, *args):
        return self.driver.execute_script(body, *args)

    def keys(self, keys):
        from selenium.webdriver.common.action_chains import ActionChains
        chain = ActionChains(self.driver)
        held = set()
        for key in keys:
            if key in (SHIFT, CONTROL):
                (chain.key_up if key in held else chain.key_down)(key)
                held ^= {key}
            else:
                chain.send_keys(key)
        chain.perform()

    def click(self, element_id):
        from selenium.webdriver.common.by import By
        self.driver.find_element(By.ID, element_id).click()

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


class Chromium(SeleniumEngine):
    name = "chromium"
    can_preload = True

    def __init__(self, width=900, height=1000):
        for path in CHROMIUM[:2]:
            if not os.path.exists(path):
                raise EngineMissing("no %s: install Debian's %s" % (path, CHROMIUM[2]))
        import browser_test
        super().__init__(browser_test.start_browser(width, height))
        self.preload(VIOLATIONS_PROBE)

    def preload(self, source):
        return self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})["identifier"]

    def unpreload(self, handle):
        self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": handle})

    def version(self):
        return "Chromium " + self.driver.capabilities["browserVersion"]

    def paste(self, text):
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        super().paste(text)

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


class WebKit(SeleniumEngine):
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
        self.keys(CONTROL + "v" + CONTROL)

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

class Firefox(Engine):
    name = "firefox"
    can_preload = True
    # Keys pressed over BiDi reach a focused button (keydown, keypress and
    # keyup, trusted) but Firefox 153 does not click it: not even a plain
    # button on an empty page, headless or under Xvfb. A person's Enter does.
    keys_activate_buttons = False

    def __init__(self, width=900, height=1000):
        if not os.path.exists(FIREFOX):
            raise EngineMissing("no %s: install Debian's firefox-esr" % FIREFOX)
        if not os.path.isdir(os.path.join(HERE, "node_modules", "puppeteer-core")):
            raise EngineMissing("no puppeteer-core: run `npm ci --prefix tests/web`")
        super().__init__()
        environment = dict(os.environ, PUPPETEER_SKIP_DOWNLOAD="1")
        self.process = subprocess.Popen(
            ["node", os.path.join(HERE, "firefox_driver.mjs"), "--firefox", FIREFOX,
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

    def click(self, element_id):
        self.call("click", selector="#" + element_id)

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
def engine(name, width=900, height=1000):
    """The engine `name` started, and quit after."""
    started = ENGINES[name](width, height)
    try:
        yield started
    finally:
        started.quit()
