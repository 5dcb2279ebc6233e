"""The browser the page's tests drive, one interface for the three engines
people meet the page in: Blink (webdriver_engines.Chromium), WebKit
(webdriver_engines.WebKit) and Gecko (firefox_bridge.Firefox); and the
names the tests take from here (each from its home). Each job has a module of its own: the
drivers (driver.py, and one module per kind), the views (console_page.py,
form_page.py), the accessibility tree (ax_tree.py), the keys (keys.py),
the probes (probes.py), waiting (waiting.py), an X display (xvfb.py).
"""

import contextlib

from ax_tree import AccessibilityTree, ax_property, description, name, role
from console_page import difference
from driver import DEAD_PAGE, Browser, EngineMissing
from firefox_bridge import Firefox
from keys import (BACKSPACE, CONTROL, CTRL_D, CTRL_V, CTRL_Z, END, ENTER, HOME, LEFT, RETURN, RIGHT, SELECT_LEFT,
                  SHIFT, SHIFT_TAB, TAB)
from probes import probe
from waiting import WAIT_SECONDS
from webdriver_engines import Chromium, WebKit

# The names a test may take from here, as it always could, beside their
# homes above.
__all__ = ["AccessibilityTree", "BACKSPACE", "Browser", "CONTROL", "CTRL_D", "CTRL_V", "CTRL_Z", "Chromium",
           "DEAD_PAGE", "END", "ENGINES", "ENTER", "EngineMissing", "Firefox", "HOME", "LEFT", "RETURN", "RIGHT",
           "SELECT_LEFT", "SHIFT", "SHIFT_TAB", "TAB", "WAIT_SECONDS", "WebKit", "ax_property", "description",
           "difference", "name", "probe", "role", "started"]


ENGINES = {"chromium": Chromium, "webkit": WebKit, "firefox": Firefox}


@contextlib.contextmanager
def started(engine, width=900, height=1000, **options):
    """The engine `engine` started, and quit after."""
    browser = ENGINES[engine](width, height, **options)
    try:
        yield browser
    finally:
        browser.quit()
