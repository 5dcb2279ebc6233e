"""What every engine's driver does for the page's tests: open the page (in
either view) and wait until it is ready or found dead, run a script in
it, press keys where the focus is, paste, click, resize its viewport, and
say what left the page. What one engine's driver cannot do is None there
(`preload`), and the test that needs it says so. The views' own reading
and typing are console_page.py's and form_page.py's."""

import contextlib

import waiting
from console_page import ConsolePage
from facts import CANNOT_RUN
from form_page import FormPage
from keys import CTRL_V
from probes import probe
from waiting import WAIT_SECONDS

# What open() says of a page whose script did not run.
DEAD_PAGE = "the page's script did not run: the page is dead"

# Set before the page's own script runs, where the engine can: every
# Content-Security-Policy violation, kept.
VIOLATIONS_PROBE = probe("policy_violations")


class EngineMissing(Exception):
    """The engine's package is not installed; the message says which."""


class Browser(ConsolePage, FormPage):
    """What every engine does; each subclass drives one."""
    name = None
    # What the driver can do beyond this class's: "preload" (a script run
    # before the page's own: then the policy's violations are seen from the
    # very start), "pointer" (the mouse at a point: pressed, moved,
    # released, its wheel), "devtools" (Chromium's DevTools protocol). A test marked
    # needs(ability) runs only where its engine's driver can.
    abilities = frozenset()
    # Whether Enter on a focused button, pressed through the driver, clicks
    # it, as it does for a person in every engine.
    keys_activate_buttons = True

    @property
    def can_preload(self):
        """Whether a script can run before the page's own (its abilities')."""
        return "preload" in self.abilities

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

    def _ask_viewport(self, width, height):
        """Asks the engine for a viewport of width × height; it may come later."""
        raise NotImplementedError

    def viewport_size(self):
        """The page's viewport as it stands: [innerWidth, innerHeight]."""
        return self.script("return [innerWidth, innerHeight]")

    def resize(self, width, height):
        """The page's viewport (innerWidth × innerHeight) made width × height:
        asked of the engine, then waited for; a failure says the size it
        has instead (a window may have a least width of its own)."""
        self._ask_viewport(width, height)
        waiting.until(self.viewport_size, lambda size: size == [width, height],
                      "the viewport did not become %d × %d" % (width, height))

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
        self._arrive(url)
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
        self._arrive(url + "#form")
        return self.form_settle()

    def _arrive(self, url):
        """Opens the page at `url` and fails at once if it is dead; where no
        script can run before the page's own, its policy's violations are
        watched from here on."""
        self._open(url)
        if not self.can_preload:
            self.script(VIOLATIONS_PROBE)
        self._alive()

    def _alive(self):
        """Fails at once when the page's script did not run (its policy
        blocked it, or it failed as it started): its document loaded, the
        page's hook for its tests is missing (web/README.md), so waiting
        for it to get ready would only wait out the limit."""
        self.wait("return document.readyState === 'complete'", "the page did not load")
        if not self.script("return typeof window.tradecalcTestHooks === 'object'"):
            raise AssertionError(DEAD_PAGE)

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
        return waiting.until(lambda: self.script(condition, *args), bool, what, seconds)

    def after_frames(self):
        """Waits until the page has drawn two frames since the call: what
        the input before it did is on screen."""
        self.script(probe("two_frames"))

    def center(self, element_id):
        """The middle of the element, scrolled into view, once the page has
        stopped scrolling (Space on a page scrolls it smoothly)."""
        return self.script(probe("center"), element_id)

    def box(self, element_id):
        """The element's box {x, y, width, height} in the viewport."""
        return self.script(probe("box"), element_id)

    @contextlib.contextmanager
    def viewport(self, width, height, phone):
        """The viewport at width × height for what runs inside, as it was
        after; a phone's device emulation is Chromium's (its override)."""
        if phone:
            raise NotImplementedError("device emulation: Chromium's DevTools only")
        before = self.viewport_size()
        self.resize(width, height)
        try:
            yield
        finally:
            self.resize(*before)

    def press(self, element_id, phone=False):
        """A click in the middle of the element (a tap, on a phone, where
        the driver has touch: Chromium's)."""
        if phone:
            raise NotImplementedError("touch: Chromium's DevTools only")
        self.click("#" + element_id)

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
