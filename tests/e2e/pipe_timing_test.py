#!/usr/bin/env python3
"""Output timing through pipes, as another program driving the calculator sees it.

1. Talking to it line by line: each text must have arrived before we answer
   (the program flushes before it waits), nothing more comes while it waits,
   and closing its input ends it promptly with status 0.
2. A file of 2000 passes at hand: output goes out in large blocks, not one
   system call per text (counted with strace when it is installed and
   allowed to trace; skipped otherwise).
3. Both pipes left non-blocking (as another program on them may leave
   them), the input typed late and the output read late: the program waits
   for each, as on blocking pipes, and nothing it writes is lost. Each wait
   sleeps: a second of it costs next to no processor time.

    pipe_timing_test.py --program PATH
"""

import argparse
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import model  # noqa: E402  (the texts in GBK)
from cpu_time import assert_idle_while  # noqa: E402

WAIT_SECONDS = 10   # for text that must come; generous for a loaded machine
QUIET_SECONDS = 0.3  # for text that must not come
IDLE_SECONDS = 1     # a person thinking at the prompt, or a reader that lags


def read_until(fd, expected, seconds=WAIT_SECONDS):
    """Reads from fd until exactly `expected` has arrived; fails on anything
    else or on timeout."""
    got = b""
    deadline = time.monotonic() + seconds
    while len(got) < len(expected):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise AssertionError("waited %.0f s for %r, got %r" % (seconds, expected[len(got):], got))
        chunk = os.read(fd, 65536)
        if not chunk:
            raise AssertionError("output ended after %r, expected %r" % (got, expected))
        got += chunk
        if not expected.startswith(got):
            raise AssertionError("expected %r, got %r" % (expected, got))


def assert_quiet(fd):
    if select.select([fd], [], [], QUIET_SECONDS)[0]:
        raise AssertionError("unexpected output while waiting for input: %r" % os.read(fd, 65536))


def results(buy, sell, profit):
    return b"".join(label + amount + b"\n" for label, amount in zip(model.RESULT_LABELS, (buy, sell, profit)))


def conversation(program):
    child = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    out = child.stdout.fileno()
    try:
        read_until(out, model.PROMPT)
        assert_quiet(out)
        steps = [
            (b"1\n", model.BANNER),
            (b"7.04,7.25,1000\n", results(b"7072.679961", b"7216.375000", b"143.695039") + model.PROMPT),
            (b"abc\n", model.BANNER),  # junk dropped; the market stays Shanghai
            (b"7.04,7.25\n", results(b"7072.679961", b"7216.375000", b"143.695039") + model.PROMPT),
            (b"2 7.04,7.25,1000\n", model.BANNER + results(b"7071.679962", b"7217.375000", b"145.695038")
             + model.PROMPT),
        ]
        for answer, reply in steps:
            child.stdin.write(answer)
            child.stdin.flush()
            read_until(out, reply)
            assert_quiet(out)
        child.stdin.close()
        status = child.wait(timeout=WAIT_SECONDS)
        rest = child.stdout.read()
        assert rest == b"", "output after the end of input: %r" % rest
        assert status == 0, "exit status %d" % status
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()


def write_calls(program):
    strace = shutil.which("strace")
    if not strace:
        return "skipped: strace is not installed"
    # Where tracing is not allowed (a tracer already attached, a sandbox),
    # strace writes its log and then fails: ask it once on a trivial command.
    probe = subprocess.run([strace, "-o", os.devnull, "true"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, check=False)
    if probe.returncode != 0:
        return "skipped: strace cannot trace here (%s)" % probe.stderr.decode(errors="replace").strip()
    passes = 2000
    with tempfile.TemporaryDirectory() as directory:
        source = os.path.join(directory, "in")
        log = os.path.join(directory, "trace")
        with open(source, "wb") as f:
            f.write(b"1\n7.04,7.25,1000\n2\n7.04,7.25,999\n" * (passes // 2))
        # LeakSanitizer cannot run under ptrace; a sanitized build is traced
        # without it.
        options = [o for o in os.environ.get("ASAN_OPTIONS", "").split(":") if o and not o.startswith("detect_leaks")]
        environment = dict(os.environ, ASAN_OPTIONS=":".join(options + ["detect_leaks=0"]))
        with open(source, "rb") as stdin:
            done = subprocess.run([strace, "-f", "-e", "trace=write", "-o", log, program], stdin=stdin,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment, check=False)
        if done.returncode != 0 and not os.path.exists(log):
            return "skipped: strace cannot trace here (%s)" % done.stderr.decode(errors="replace").strip()
        writes = len(re.findall(r"\bwrite\(1,", open(log).read()))
    assert done.returncode == 0, "exit status %d under strace" % done.returncode
    texts = 3 * passes + 1
    # Blocks of a few kilobytes at the least; one write per text would be 6001.
    limit = len(done.stdout) // 4096 + 2
    assert 0 < writes <= limit, "%d writes for %d texts (%d bytes); at most %d expected" % (
        writes, texts, len(done.stdout), limit)
    return "%d writes for %d texts" % (writes, texts)


def non_blocking_pipes(program):
    """The program's standard input and output are pipes in non-blocking mode
    (the flag belongs to the pipe, shared with whoever else holds it). Its
    first read finds nothing typed yet, and its writes, once the output pipe
    is full, find no room: it must wait for both, not end with status 1 or
    lose its output."""
    passes = 400  # about 120 KB of output: more than a pipe holds (64 KiB on Linux)
    in_read, in_write = os.pipe()
    out_read, out_write = os.pipe()
    os.set_blocking(in_read, False)
    os.set_blocking(out_write, False)
    child = subprocess.Popen([program], stdin=in_read, stdout=out_write)
    os.close(in_read)
    os.close(out_write)
    try:
        read_until(out_read, model.PROMPT)
        assert_idle_while(child.pid, "waiting for input on a non-blocking pipe",
                          lambda: time.sleep(IDLE_SECONDS))
        assert child.poll() is None, \
            "ended with status %s on a non-blocking input with nothing typed" % child.returncode
        os.write(in_write, b"1\n7.04,7.25,1000\n" * passes)
        os.close(in_write)
        in_write = -1
        # Read late: the pipe fills and the program's writes find no room.
        time.sleep(QUIET_SECONDS)
        assert_idle_while(child.pid, "waiting for room on a full non-blocking pipe",
                          lambda: time.sleep(IDLE_SECONDS))
        got = b""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([out_read], [], [], left)[0]:
                raise AssertionError("waited %.0f s for the rest of the output after %d bytes"
                                     % (WAIT_SECONDS, len(got)))
            chunk = os.read(out_read, 65536)
            if not chunk:
                break
            got += chunk
        status = child.wait(timeout=WAIT_SECONDS)
        expected = (model.BANNER + results(b"7072.679961", b"7216.375000", b"143.695039") + model.PROMPT) * passes
        assert got == expected, "output of %d bytes, expected %d; the first difference at byte %d" % (
            len(got), len(expected), next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                                          min(len(got), len(expected))))
        assert status == 0, "exit status %d" % status
    finally:
        if in_write >= 0:
            os.close(in_write)
        os.close(out_read)
        if child.poll() is None:
            child.kill()
            child.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    conversation(args.program)
    print("conversation through pipes: ok")
    non_blocking_pipes(args.program)
    print("non-blocking pipes, read late: ok")
    print("output blocks:", write_calls(args.program))
    return 0


if __name__ == "__main__":
    sys.exit(main())
