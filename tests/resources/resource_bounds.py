#!/usr/bin/env python3
"""Hostile input against the built program: huge numbers, huge lines, endless
empty lines, input cut off mid-number, and standard output that cannot be
written. Each case streams its input to the child through a pipe (never
building it in memory), checks the output against a run with a short
equivalent input, and bounds the child's peak resident memory, measured with
wait4(): it must stay small and must not grow with the size of the input.

    resource_bounds.py LAUNCHER PROGRAM [--sanitized] [unittest names...]

LAUNCHER: peak_rss_run (built beside this test), which runs PROGRAM and
reports its peak RSS.

--sanitized: the program carries ASan/UBSan, whose own memory makes the
absolute bound meaningless; only the comparison with a tiny input holds then.
"""

import os
import subprocess
import sys
import threading
import time
import unittest

PROGRAM = None
LAUNCHER = None
SANITIZED = False

MIB = 1024 * 1024
# The absolute ceiling on the child's peak RSS, and how far above the peak of
# a tiny input a huge input may go (page-granular noise only).
RSS_CEILING_KIB = 16 * 1024
RSS_SLACK_KIB = 1024
CHUNK = MIB

# The float halfway between 1000 and the next float up, 1000 + 2^-14: its
# exact decimal expansion. Ties go to even, which is 1000 (mantissa ends in 0).
HALFWAY_ABOVE_1000 = b"1000.000030517578125"
NEXT_FLOAT_ABOVE_1000 = b"1000.00006103515625"  # 1000 + 2^-14, exact


def repeated(block, total):
    """`total` bytes of `block` repeated, in chunks of about CHUNK bytes."""
    chunk = block * max(1, CHUNK // len(block))
    left = total
    while left > 0:
        piece = chunk[:left]
        yield piece
        left -= len(piece)


class Run:
    def __init__(self, status, output, peak_rss_kib, seconds, fed_everything):
        self.status = status
        self.output = output
        self.peak_rss_kib = peak_rss_kib
        self.seconds = seconds
        self.fed_everything = fed_everything


def run(pieces, stdout=subprocess.PIPE, close_stdout=False):
    """Runs the program with the byte pieces piped to its standard input.

    fed_everything is False when the child stopped reading before the input
    was all written (the pipe broke)."""
    start = time.monotonic()
    report_read, report_write = os.pipe()
    proc = subprocess.Popen(
        [LAUNCHER, str(report_write), PROGRAM],
        stdin=subprocess.PIPE,
        stdout=stdout,
        pass_fds=(report_write,),
        preexec_fn=(lambda: os.close(1)) if close_stdout else None,
    )
    os.close(report_write)
    fed = [True]

    def feed():
        try:
            for piece in pieces:
                view = memoryview(piece)
                while view:
                    written = os.write(proc.stdin.fileno(), view)
                    view = view[written:]
        except BrokenPipeError:
            fed[0] = False
        finally:
            try:
                proc.stdin.close()
            except BrokenPipeError:
                fed[0] = False

    writer = threading.Thread(target=feed)
    writer.start()
    output = proc.stdout.read() if stdout == subprocess.PIPE else b""
    if proc.stdout:
        proc.stdout.close()
    with os.fdopen(report_read, "rb") as report:
        fields = report.read().split()
    writer.join()
    if proc.wait() != 0 or len(fields) != 2:
        raise RuntimeError(f"could not run {PROGRAM} under {LAUNCHER}")
    seconds = time.monotonic() - start
    return Run(os.waitstatus_to_exitcode(int(fields[1])), output, int(fields[0]), seconds, fed[0])


def note(name, result):
    print(f"  {name}: {result.seconds:.2f} s, peak RSS {result.peak_rss_kib} KiB", flush=True)


class HostileInput(unittest.TestCase):
    tiny_peak_kib = None

    @classmethod
    def setUpClass(cls):
        tiny = run([b"1\n7.04,7.25,1000\n"])
        note("tiny input", tiny)
        cls.tiny_peak_kib = tiny.peak_rss_kib

    def check_flat_memory(self, result):
        if not SANITIZED:
            self.assertLess(result.peak_rss_kib, RSS_CEILING_KIB, "peak RSS over the ceiling")
        self.assertLessEqual(result.peak_rss_kib, self.tiny_peak_kib + RSS_SLACK_KIB,
                             f"peak RSS grew with the input (tiny input: {self.tiny_peak_kib} KiB)")

    def check_like_short(self, name, pieces, short_input):
        """The streamed input gives the output and status of `short_input`."""
        result = run(pieces)
        note(name, result)
        expected = run([short_input])
        self.assertEqual(expected.status, 0)
        self.assertEqual(result.status, 0)
        self.assertTrue(result.fed_everything, "the program stopped reading early")
        self.assertEqual(result.output, expected.output)
        self.check_flat_memory(result)
        return result

    def test_hundred_million_digit_share_counts(self):
        digits = 100_000_000
        # (name, pieces of the shares field, short equivalent)
        cases = [
            # Just above halfway: only the final 1, after 10^8 zeros, makes the
            # count round up to the float above 1000, which pays per share.
            ("above halfway, last digit decides",
             lambda: [HALFWAY_ABOVE_1000, *repeated(b"0", digits), b"1"], NEXT_FLOAT_ABOVE_1000),
            # Exactly halfway with 10^8 trailing zeros: ties to even, 1000.
            ("halfway, trailing zeros", lambda: [HALFWAY_ABOVE_1000, *repeated(b"0", digits)], b"1000"),
            # Leading zeros take no room at all.
            ("leading zeros", lambda: [*repeated(b"0", digits), HALFWAY_ABOVE_1000, b"1"], NEXT_FLOAT_ABOVE_1000),
            # Integer digits beyond the budget still count in the magnitude.
            ("integer digits", lambda: [b"1", *repeated(b"0", digits - 1)], b"1e99999999"),
        ]
        for name, shares, short in cases:
            with self.subTest(name):
                self.check_like_short(
                    f"10^8-digit share count, {name}",
                    [b"1\n7.04,7.25,", *shares(), b"\n"],
                    b"1\n7.04,7.25," + short + b"\n")
        # The oracle is only worth something if the last digit changes the result.
        above = run([b"1\n7.04,7.25," + NEXT_FLOAT_ABOVE_1000 + b"\n"]).output
        self.assertNotEqual(above, run([b"1\n7.04,7.25,1000\n"]).output)

    def test_exponent_cancelling_a_hundred_million_digits(self):
        # An explicit exponent that undoes the place value of a hundred
        # million digits: the exponent is held at a cap while read, and the
        # cap must lie above 10^8 for the number to stay 1 (a cap of 2^24, or
        # any below 2^27, would read it as infinity or 0).
        digits = 100_000_000
        cases = [
            ("integer digits, negative exponent",
             lambda: [b"1", *repeated(b"0", digits), b"e-100000000"]),
            ("fraction zeros, positive exponent",
             lambda: [b"0.", *repeated(b"0", digits - 1), b"1e+100000000"]),
        ]
        for name, price in cases:
            with self.subTest(name):
                self.check_like_short(
                    f"buy price with a hundred million digits, {name}",
                    [b"1\n", *price(), b",2,3\n"],
                    b"1\n1,2,3\n")
        # The oracle is only worth something if an infinite price prints otherwise.
        self.assertNotEqual(run([b"1\n1,2,3\n"]).output, run([b"1\n1e39,2,3\n"]).output)

    def test_gigabyte_junk_line_at_the_prompt(self):
        # Every byte but the line feed; the line starts with one that no read
        # can take, so the whole line goes, then a Shenzhen trade follows.
        junk = bytes(b for b in range(256) if b != 0x0A and b not in b"0123456789+- \t\v\f\r") + \
            bytes(b for b in range(256) if b != 0x0A)
        self.check_like_short(
            "1 GiB junk line at the prompt",
            [*repeated(junk, 1024 * MIB), b"\n2\n7.04,7.25,1000\n"],
            b"x\n2\n7.04,7.25,1000\n")

    def test_ten_million_empty_lines(self):
        lines = 10_000_000
        self.check_like_short(
            "10^7 empty lines at each read",
            [*repeated(b"\n", lines), b"2", *repeated(b"\n", lines), b"7.04,", *repeated(b"\r\n", lines),
             b"7.25,1000\n"],
            b"2\n7.04,7.25,1000\n")

    def test_input_ending_inside_a_read(self):
        # Input cut off anywhere reads as if a line end followed it: a number
        # the end cuts short is completed, a sign, point or exponent letter
        # with no digit after it fails the read as the line end would, and
        # only the read after that meets the end and ends the dialogue.
        cuts = [
            b"",
            b"-",
            b"+",
            b"2",
            b"1\n-",
            b"1\n7.04,7.25,10",
            b"1\n7.04,7.2",
            b"1\n7.04,",
            b"1\n7.04, ",
            # A field that never got a digit stores nothing: the share count
            # keeps its starting 0.
            b"1\n7.04,7.25,-",
            b"1\n7.04,7.25,.",
            b"1\n7.04,7.25,1e",
            b"1\n7.04,7.25,1E-",
            b"1\n7.04,7.25,1000\n2\n1,1,1e+",
            # At the prompt after a pass: the market stays, the banner follows.
            b"1\n7.04,7.25,1000\n-",
            b"2\n1,1,1\n1\n1e",
        ]
        for cut in cuts:
            with self.subTest(cut):
                result = run([cut])
                expected = run([cut + b"\n"])
                self.assertEqual(result.status, 0)
                self.assertEqual(result.output, expected.output)
        # And the worked figures, so the comparison is not between two wrong runs.
        shanghai = run([b"1\n7.04,7.25,1000"]).output
        self.assertTrue(shanghai.endswith(
            b"7072.679961\n\xc2\xf4\xb3\xf6\xbb\xf1\xb5\xc3\xd7\xca\xbd\xf07216.375000\n"
            b"\xc0\xfb\xc8\xf3\xca\xc7143.695039\n" + PROMPT), shanghai[-120:])
        self.assertEqual(run([b""]).output, PROMPT)

    def test_output_that_cannot_be_written(self):
        # Far more input than a pipe holds, so the writer finishes only if the
        # program goes on reading to the end; passes of all kinds, including
        # stuck lines and infinite amounts.
        passes = b"1\n7.04,7.25,1000\n2\n1e39,1,1\nabc\n3\n1 7,8,9\n"
        for name, target, close in (("/dev/full", "/dev/full", False), ("closed", None, True)):
            with self.subTest(name):
                with open("/dev/full", "wb") if target else open(os.devnull, "wb") as sink:
                    result = run(repeated(passes, 8 * MIB), stdout=sink, close_stdout=close)
                note(f"8 MiB of passes, standard output {name}", result)
                self.assertEqual(result.status, 0)
                self.assertTrue(result.fed_everything, "the program stopped reading early")
                self.check_flat_memory(result)
        # A pipe whose reader has gone: every write fails with a broken pipe,
        # which must not end the program either (the child starts with the
        # default action for SIGPIPE, which would kill it).
        with self.subTest("pipe without a reader"):
            read_end, write_end = os.pipe()
            os.close(read_end)
            try:
                result = run(repeated(passes, 8 * MIB), stdout=write_end)
            finally:
                os.close(write_end)
            note("8 MiB of passes, standard output a pipe without a reader", result)
            self.assertEqual(result.status, 0)
            self.assertTrue(result.fed_everything, "the program stopped reading early")


# The market prompt's GBK bytes: the last thing written before the end.
PROMPT = (b"\xc9\xcf\xba\xa3\xb9\xc9\xc6\xb1\xca\xe4\xc8\xeb1\xa3\xac"
          b"\xc9\xee\xdb\xda\xb9\xc9\xc6\xb1\xca\xe4\xc8\xeb2: ")


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    LAUNCHER = os.path.abspath(args.pop(0))
    PROGRAM = os.path.abspath(args.pop(0))
    if args and args[0] == "--sanitized":
        SANITIZED = True
        args.pop(0)
    unittest.main(argv=[sys.argv[0], "-v", *args])
