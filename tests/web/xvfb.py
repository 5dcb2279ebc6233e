"""An X display of its own for an engine that needs one (WebKitGTK) where
the machine has none: Xvfb on the first free display."""

import os
import subprocess


class XvfbMissing(Exception):
    """Xvfb did not start."""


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
        raise XvfbMissing("Xvfb did not start")
    os.environ["DISPLAY"] = ":" + number
    return process


def stop_xvfb(process):
    """Ends the Xvfb `process` started by start_xvfb, and its DISPLAY."""
    process.terminate()
    process.wait()
    del os.environ["DISPLAY"]
