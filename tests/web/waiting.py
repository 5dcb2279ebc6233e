"""Waiting for a condition, never for a time: what the page's tests wait
on is a state they can read (a size, a focus, a text), read again until it
holds. A wait that runs out says what it last read, so that a failure on a
loaded machine shows how far the page got, not only that it was slow."""

import time

# Long enough for a page on two busy cores; a page that is dead fails
# sooner, through what it says (ready_or_failed.js).
WAIT_SECONDS = 60
# Between two reads: short beside a frame (16 ms), so a wait costs little
# past the moment its condition holds.
POLL_SECONDS = 0.005


def until(read, done, what, seconds=WAIT_SECONDS, or_last=False):
    """Calls `read` until `done` holds of what it gives; that value. After
    `seconds` without, fails saying `what` did not happen and the value
    last read; or, `or_last`, gives that value for the caller to judge."""
    deadline = time.monotonic() + seconds
    while True:
        value = read()
        if done(value):
            return value
        if time.monotonic() > deadline:
            if or_last:
                return value
            raise AssertionError("%s in %d s; last seen: %r" % (what, seconds, value))
        time.sleep(POLL_SECONDS)


def quiet_for(seconds):
    """Lets `seconds` go by with nothing to wait for: where a check is that
    something does NOT happen (a second announcement), only time can say
    so. Not for waiting until something does."""
    time.sleep(seconds)
