"""What the form's polite region says, as the tests watch it
(probes/watch_announcer.js): waited for, then judged."""

import waiting
from form_rules import ANNOUNCE_PAUSE_MS


def said_once_settled(browser):
    """Waits until the polite region has said something since the watch
    began (probes/watch_announcer.js), then a pause more, in which a second
    saying would come."""
    browser.wait("return window.announced.length > 0", "the form said nothing")
    waiting.quiet_for(ANNOUNCE_PAUSE_MS / 1000)
