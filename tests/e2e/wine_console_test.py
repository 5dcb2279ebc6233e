#!/usr/bin/env python3
"""The Windows program on a console: Wine's console, which Wine puts on a
pseudo-terminal when the program's standard streams are one.

What the user sees: the prompt before anything is typed, the banner after
"1", the worked figures after the trade line. What the program asks of the
console, from Wine's trace of its ReadFile and WriteFile calls: no read or
write bigger than the console limit of 16 KiB (0x4000), though a pipe gets
64 KiB blocks, and a type-ahead line whose answers run past 16 KiB goes out
in several writes of at most that size. The texts show in Wine's console
code page, whatever it is here; only ASCII is matched on the screen
(wine_code_page_936_test.py compares the whole screen at code page 936).

Then each stream's own limit, with only one of them on the console: a file
given as input while the output goes to the console (as "type trades.txt |
tradecalc" in cmd.exe) is read in 64 KiB blocks, but the console still gets
writes of at most 16 KiB; the console's input with the output to a file,
reads of at most 16 KiB and writes past it.

    wine_console_test.py --wine PATH --program tradecalc.exe --work-dir DIR
"""

import argparse
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_test import Terminal  # noqa: E402

WAIT_SECONDS = 60  # Wine's first start of a console can take many seconds
CONSOLE_LIMIT = 0x4000
RULE = b"=" * 36  # the banner's first and last line
AMOUNTS = (b"7072.679961", b"7216.375000", b"143.695039")
# Type-ahead passes on one line: each answers about 300 bytes, 80 of them
# about 24 KB, so one flush must be split.
TYPE_AHEAD_PASSES = 80


ESCAPE = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


def visible(screen):
    """The screen without the console's cursor and erase sequences."""
    return ESCAPE.sub(b"", screen)


CALL = re.compile(rb"^([0-9a-f]+):Call KERNEL32\.(ReadFile|WriteFile)\([0-9a-f]+,[0-9a-f]+,([0-9a-f]+),", re.M)


def program_calls(trace):
    """(name, size) of every ReadFile and WriteFile call of the program's
    thread: the one whose first write is the 30-byte prompt."""
    calls = [(m.group(1), m.group(2), int(m.group(3), 16)) for m in CALL.finditer(trace)]
    thread = next((t for t, name, size in calls if name == b"WriteFile" and size == 30), None)
    assert thread is not None, "no 30-byte prompt write in Wine's trace"
    return [(name.decode(), size) for t, name, size in calls if t == thread]


BLOCK = 0x10000
PASSES_FROM_FILE = 300  # about 80 KB of output, more than one 64 KiB block


def traced_sizes(trace_path):
    """The sizes of the program's ReadFile and WriteFile calls in a trace."""
    with open(trace_path, "rb") as log:
        calls = program_calls(log.read())
    return ([size for name, size in calls if name == "ReadFile"],
            [size for name, size in calls if name == "WriteFile"])


def file_in_console_out(args, env):
    source = os.path.join(args.work_dir, "wine-file-in.txt")
    with open(source, "wb") as f:
        f.write(b"1\r\n7.04,7.25,1000\r\n" * PASSES_FROM_FILE)
    trace_path = os.path.join(args.work_dir, "wine-file-in-trace.txt")
    with open(trace_path, "wb") as log, open(source, "rb") as stdin:
        console = Terminal([args.wine, args.program], env=env, log=log, wait_seconds=WAIT_SECONDS,
                           visible=visible, stdin=stdin)
        try:
            console.wait_for("every pass on the console", lambda s: s.count(AMOUNTS[2]) == PASSES_FROM_FILE)
            status = console.child.wait(timeout=WAIT_SECONDS)
        finally:
            console.close()
    assert status == 0, "exit status %d with the input from a file" % status
    reads, writes = traced_sizes(trace_path)
    assert reads and all(size == BLOCK for size in reads), "file reads asked for %r" % reads
    assert all(size <= CONSOLE_LIMIT for size in writes), "console writes of %r with the input from a file" % writes
    assert CONSOLE_LIMIT in writes, "an output block was not split at the limit: %r" % writes
    return "file in: reads of %d; console out: largest write %d" % (BLOCK, max(writes))


def wait_for_file(path, what, done):
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        with open(path, "rb") as f:
            data = f.read()
        if done(data):
            return
        if time.monotonic() > deadline:
            raise AssertionError("waited for %s; the file ends with %r" % (what, data[-300:]))
        time.sleep(0.1)


def console_in_file_out(args, env):
    out_path = os.path.join(args.work_dir, "wine-file-out.txt")
    trace_path = os.path.join(args.work_dir, "wine-file-out-trace.txt")
    with open(trace_path, "wb") as log, open(out_path, "wb") as stdout:
        console = Terminal([args.wine, args.program], env=env, log=log, wait_seconds=WAIT_SECONDS,
                           visible=visible, stdout=stdout)
        try:
            wait_for_file(out_path, "the prompt", lambda d: d.endswith(b"2: "))
            # Keys typed before the program reads the console can be lost
            # while Wine's console sets the terminal up (the prompt goes to
            # the file first): typed once Wine's trace has the program in
            # its read.
            wait_for_file(trace_path, "the program's read of the console",
                          lambda d: b":Call KERNEL32.ReadFile(" in d)
            console.type(b"1 7.04,7.25,1000 " * TYPE_AHEAD_PASSES + b"\r")
            wait_for_file(out_path, "the type-ahead results",
                          lambda d: d.count(AMOUNTS[2]) == TYPE_AHEAD_PASSES and d.endswith(b"2: "))
        finally:
            console.close()
    reads, writes = traced_sizes(trace_path)
    assert reads and all(size <= CONSOLE_LIMIT for size in reads), "console reads asked for %r" % reads
    assert any(size > CONSOLE_LIMIT for size in writes), \
        "the type-ahead answers went to the file in console-sized writes: %r" % writes
    return "console in: reads of %r; file out: writes of %r" % (sorted(set(reads)), writes)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--work-dir", required=True)
    args = parser.parse_args()
    os.makedirs(args.work_dir, exist_ok=True)

    # Trace only the two calls; the setting does nothing unless WINEDEBUG
    # asks for +relay, as only this run does.
    subprocess.run([args.wine, "reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude",
                    "/t", "REG_SZ", "/d", "KERNEL32.ReadFile;KERNEL32.WriteFile", "/f"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    trace_path = os.path.join(args.work_dir, "wine-console-trace.txt")
    env = dict(os.environ, WINEDEBUG="+relay")

    with open(trace_path, "wb") as log:
        console = Terminal([args.wine, args.program], env=env, log=log, wait_seconds=WAIT_SECONDS,
                           visible=visible)
        try:
            console.wait_for("the prompt", lambda s: s.rstrip().endswith(b"2:"))
            console.assert_waiting()
            assert RULE not in console.screen, "the banner came before the market was typed"

            console.type(b"1\r")
            console.wait_for("the banner", lambda s: s.count(RULE) == 2)
            console.assert_waiting()

            console.type(b"7.04,7.25,1000\r")
            console.wait_for("the results", lambda s: AMOUNTS[2] in s and s.rstrip().endswith(b"2:"))
            screen = visible(console.screen)
            at = screen.rfind(b"7.04,7.25,1000")
            found = [screen.find(amount, at) for amount in AMOUNTS]
            assert -1 not in found and found == sorted(found), \
                "worked figures not in order after the trade line: %r" % screen[at:]
            console.assert_waiting()

            console.type(b"1 7.04,7.25,1000 " * TYPE_AHEAD_PASSES + b"\r")
            console.wait_for("the type-ahead results",
                             lambda s: s.count(AMOUNTS[2]) == 1 + TYPE_AHEAD_PASSES
                             and s.rstrip().endswith(b"2:"))
            console.assert_waiting()
        finally:
            console.close()

    with open(trace_path, "rb") as log:
        calls = program_calls(log.read())
    reads = [size for name, size in calls if name == "ReadFile"]
    writes = [size for name, size in calls if name == "WriteFile"]
    assert reads and all(size <= CONSOLE_LIMIT for size in reads), "console reads asked for %r" % reads
    assert all(size <= CONSOLE_LIMIT for size in writes), "console writes of %r" % writes
    assert CONSOLE_LIMIT in writes, "the type-ahead answers were not split at the limit: %r" % writes
    print("Wine console: prompt, banner and worked figures on screen; reads of %s bytes, "
          "largest write %d of %d writes" % (sorted(set(reads)), max(writes), len(writes)))
    print(file_in_console_out(args, env))
    print(console_in_file_out(args, env))
    return 0


if __name__ == "__main__":
    sys.exit(main())
