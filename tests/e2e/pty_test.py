#!/usr/bin/env python3
"""The calculator on a real terminal (a pseudo-terminal in canonical mode).

What the user sees: the prompt is on the screen while the program waits,
before anything is typed; Enter after "1" brings the banner; the trade line
brings the three results and the prompt again; Ctrl-D at the prompt (the
terminal's end of input) ends the program promptly with status 0. The same
on a terminal left non-blocking by another program on it; on both, a second
of waiting at the prompt costs next to no processor time.

Then each stream's own call size, with only one of the two on the terminal
(traced with strace when it is installed and allowed to trace; skipped
otherwise): a file piped in while the output goes to the terminal is read
in whole 64 KiB blocks and written in calls of at most 16 KiB, the console's
limit; the terminal's input with the output to a file, the reverse.

Standard library only (pty, os, select, termios): no pexpect.

    pty_test.py --program PATH
"""

import argparse
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import model  # noqa: E402  (the texts in GBK)
from cpu_time import assert_idle_while  # noqa: E402

WAIT_SECONDS = 10
QUIET_SECONDS = 0.3
IDLE_SECONDS = 1  # a person thinking at the prompt


def on_screen(text):
    """What a text looks like coming out of the terminal: "\n" as CR LF."""
    return text.replace(b"\n", b"\r\n")


class Terminal:
    """A program on a pseudo-terminal: what it wrote so far (`screen`), keys
    typed to it. `visible` maps the screen to what the checks look at."""

    def __init__(self, command, env=None, log=subprocess.DEVNULL, wait_seconds=WAIT_SECONDS,
                 visible=lambda screen: screen, stdin=None, stdout=None, non_blocking=False):
        """stdin, stdout: a file to take the place of the terminal there.
        non_blocking: the program's side of the terminal in non-blocking mode,
        as another program sharing the terminal may leave it."""
        self.master, slave = pty.openpty()
        attributes = termios.tcgetattr(slave)
        attributes[3] |= termios.ICANON | termios.ECHO  # a user's usual line-editing terminal
        termios.tcsetattr(slave, termios.TCSANOW, attributes)
        os.set_blocking(slave, not non_blocking)
        self.child = subprocess.Popen(command, stdin=slave if stdin is None else stdin,
                                      stdout=slave if stdout is None else stdout, stderr=log, env=env,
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


BLOCK = 64 * 1024
CONSOLE_LIMIT = 16 * 1024
TRACED_CALL = re.compile(r"^(read|write)\(([01]),.*, (\d+)\) += -?\d+", re.M)


def traced_sizes(log):
    """The size asked of every read of standard input and every write of
    standard output in an strace log."""
    calls = [(name, int(fd), int(size)) for name, fd, size in TRACED_CALL.findall(log)]
    return ([size for name, fd, size in calls if name == "read" and fd == 0],
            [size for name, fd, size in calls if name == "write" and fd == 1])


def strace_command():
    """strace and its options, or a reason to skip."""
    strace = shutil.which("strace")
    if not strace:
        return None, "skipped: strace is not installed"
    probe = subprocess.run([strace, "-o", os.devnull, "true"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, check=False)
    if probe.returncode != 0:
        return None, "skipped: strace cannot trace here (%s)" % probe.stderr.decode(errors="replace").strip()
    return [strace, "-e", "trace=read,write"], None


def traced_environment():
    # LeakSanitizer cannot run under ptrace; a sanitized build is traced without it.
    options = [o for o in os.environ.get("ASAN_OPTIONS", "").split(":") if o and not o.startswith("detect_leaks")]
    return dict(os.environ, ASAN_OPTIONS=":".join(options + ["detect_leaks=0"]))


def file_in_terminal_out(program, strace, directory):
    """Input from a file of 300 passes (about 90 KB of output, all at hand),
    output to the terminal."""
    source = os.path.join(directory, "in")
    log = os.path.join(directory, "trace-file-in")
    with open(source, "wb") as f:
        f.write(b"1\n7.04,7.25,1000\n" * 300)
    master, slave = pty.openpty()
    with open(source, "rb") as stdin:
        child = subprocess.Popen(strace + ["-o", log, program], stdin=stdin, stdout=slave,
                                 env=traced_environment(), start_new_session=True)
    os.close(slave)
    screen = b""
    try:
        while True:  # drain the terminal until the program has gone
            if not select.select([master], [], [], WAIT_SECONDS)[0]:
                raise AssertionError("the terminal went quiet after %d bytes" % len(screen))
            try:
                chunk = os.read(master, 65536)
            except OSError:  # EIO: the program has gone
                chunk = b""
            if not chunk:
                break
            screen += chunk
        status = child.wait(timeout=WAIT_SECONDS)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        os.close(master)
    assert status == 0, "exit status %d" % status
    assert screen.count(b"143.695039") == 300, "not every pass reached the terminal"
    reads, writes = traced_sizes(open(log).read())
    assert reads and all(size == BLOCK for size in reads), "reads of the file asked for %r" % reads
    assert writes and all(size <= CONSOLE_LIMIT for size in writes), "terminal writes of %r" % writes
    assert CONSOLE_LIMIT in writes, "a 64 KiB output block was not split at the limit: %r" % writes
    return "file in: reads of %d, terminal out: largest write %d" % (BLOCK, max(writes))


def terminal_in_file_out(program, strace, directory):
    """Input typed on the terminal, one type-ahead line of 80 passes whose
    answers (about 24 KB) go out at once; output to a file."""
    log = os.path.join(directory, "trace-file-out")
    master, slave = pty.openpty()
    attributes = termios.tcgetattr(slave)
    attributes[3] |= termios.ICANON | termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    out_path = os.path.join(directory, "out")
    with open(out_path, "wb") as stdout:
        child = subprocess.Popen(strace + ["-o", log, program], stdin=slave, stdout=stdout,
                                 env=traced_environment(), start_new_session=True)
    os.close(slave)
    try:
        os.write(master, b"1 7.04,7.25,1000 " * 80 + b"\r")
        time.sleep(QUIET_SECONDS)
        os.write(master, b"\x04")  # Ctrl-D on an empty line: the end of input
        status = child.wait(timeout=WAIT_SECONDS)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        os.close(master)
    assert status == 0, "exit status %d" % status
    assert open(out_path, "rb").read().count(b"143.695039") == 80, "not every pass reached the file"
    reads, writes = traced_sizes(open(log).read())
    assert reads and all(size <= CONSOLE_LIMIT for size in reads), "terminal reads asked for %r" % reads
    assert any(size > CONSOLE_LIMIT for size in writes), \
        "the type-ahead answers went to the file in console-sized writes: %r" % writes
    return "terminal in: reads of %r, file out: writes of %r" % (sorted(set(reads)), writes)


def one_end_on_the_terminal(program):
    strace, reason = strace_command()
    if strace is None:
        return reason
    with tempfile.TemporaryDirectory() as directory:
        return "%s; %s" % (file_in_terminal_out(program, strace, directory),
                           terminal_in_file_out(program, strace, directory))


def terminal_dialogue(program, non_blocking):
    terminal = Terminal([program], non_blocking=non_blocking)
    try:
        terminal.read_until(model.PROMPT)
        terminal.assert_waiting()
        what = "waiting at the prompt" + (" (non-blocking)" if non_blocking else "")
        idle = assert_idle_while(terminal.child.pid, what, lambda: time.sleep(IDLE_SECONDS))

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
    return "ok; %.2f s of processor time in %d s at the prompt" % (idle, IDLE_SECONDS)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    print("terminal dialogue:", terminal_dialogue(args.program, non_blocking=False))
    print("terminal dialogue, non-blocking:", terminal_dialogue(args.program, non_blocking=True))
    print("call sizes:", one_end_on_the_terminal(args.program))
    return 0


if __name__ == "__main__":
    sys.exit(main())
