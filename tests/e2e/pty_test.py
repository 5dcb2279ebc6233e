#!/usr/bin/env python3
"""The calculator on a real terminal (a pseudo-terminal in canonical mode).

What the user sees: the prompt is on the screen while the program waits,
before anything is typed; Enter after "1" brings the banner; the trade line
brings the three results and the prompt again; Ctrl-D at the prompt (the
terminal's end of input) ends the program promptly with status 0.

Standard library only (pty, os, select, termios): no pexpect.

    pty_test.py --program PATH
"""

import argparse
import os
import pty
import select
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import model  # noqa: E402  (the texts in GBK)

WAIT_SECONDS = 10
QUIET_SECONDS = 0.3


def on_screen(text):
    """What a text looks like coming out of the terminal: "\n" as CR LF."""
    return text.replace(b"\n", b"\r\n")


class Terminal:
    """A program on a pseudo-terminal: what it wrote so far (`screen`), keys
    typed to it. `visible` maps the screen to what the checks look at."""

    def __init__(self, command, env=None, log=subprocess.DEVNULL, wait_seconds=WAIT_SECONDS,
                 visible=lambda screen: screen):
        self.master, slave = pty.openpty()
        attributes = termios.tcgetattr(slave)
        attributes[3] |= termios.ICANON | termios.ECHO  # a user's usual line-editing terminal
        termios.tcsetattr(slave, termios.TCSANOW, attributes)
        self.child = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=log, env=env,
                                      start_new_session=True)
        os.close(slave)
        self.screen = b""
        self.wait_seconds = wait_seconds
        self.visible = visible

    def wait_for(self, what, done):
        """Reads until done(the visible screen so far) holds."""
        deadline = time.monotonic() + self.wait_seconds
        while not done(self.visible(self.screen)):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                raise AssertionError("waited for %s; the screen ends with %r" % (what, self.screen[-300:]))
            try:
                chunk = os.read(self.master, 65536)
            except OSError:  # EIO: the program has gone and the terminal is closed
                chunk = b""
            if not chunk:
                raise AssertionError("terminal closed; waited for %s; screen ends with %r"
                                     % (what, self.screen[-300:]))
            self.screen += chunk

    def read_until(self, expected):
        """Reads until the screen so far ends with `expected`."""
        self.wait_for(repr(expected), lambda screen: screen.endswith(expected))

    def assert_waiting(self):
        """Nothing more arrives: the program is waiting for input."""
        if select.select([self.master], [], [], QUIET_SECONDS)[0]:
            raise AssertionError("output while it should wait: %r" % os.read(self.master, 65536))
        assert self.child.poll() is None, "the program ended instead of waiting"

    def type(self, keys):
        os.write(self.master, keys)

    def close(self):
        if self.child.poll() is None:
            self.child.kill()
            self.child.wait()
        os.close(self.master)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    args = parser.parse_args()

    terminal = Terminal([args.program])
    try:
        terminal.read_until(model.PROMPT)
        terminal.assert_waiting()

        terminal.type(b"1\r")  # Enter sends CR; the terminal hands the program "\n"
        terminal.read_until(b"1\r\n" + on_screen(model.BANNER))
        terminal.assert_waiting()

        terminal.type(b"7.04,7.25,1000\r")
        amounts = (b"7072.679961", b"7216.375000", b"143.695039")
        results = b"".join(label + amount + b"\n" for label, amount in zip(model.RESULT_LABELS, amounts))
        terminal.read_until(b"7.04,7.25,1000\r\n" + on_screen(results) + model.PROMPT)
        terminal.assert_waiting()

        started = time.monotonic()
        terminal.type(b"\x04")  # Ctrl-D on an empty line: the end of input
        status = terminal.child.wait(timeout=WAIT_SECONDS)
        took = time.monotonic() - started
        assert status == 0, "exit status %d after Ctrl-D" % status
        assert took < 2, "took %.1f s to end after Ctrl-D" % took
        expected = (model.PROMPT + b"1\r\n" + on_screen(model.BANNER) + b"7.04,7.25,1000\r\n"
                    + on_screen(results) + model.PROMPT)
        assert terminal.screen == expected, "screen %r\nexpected %r" % (terminal.screen, expected)
    finally:
        terminal.close()
    print("terminal dialogue: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
