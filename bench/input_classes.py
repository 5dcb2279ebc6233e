#!/usr/bin/env python3
"""Times tradecalc on the hostile input classes of tests/resources (a number
of a hundred million digits, exponents that cancel them, a share count of a
hundred million integer digits, a 1 GiB junk line, ten million empty lines)
and reports each one's wall and CPU time and peak RSS, the median of
alternated runs. The inputs are the resource tests' own, written to files
once and given as standard input, so that the time is the program's and not
a feeder's; outputs go to /dev/null.

    python3 bench/input_classes.py --program BUILD_DIR/tradecalc [--runs 3]
        [--work-dir DIR] [--only NAME...]

Figures only: nothing here fails on a time. The resource tests check the
outputs and memory bounds.
"""

import argparse
import os
import statistics
import sys

from compare import build_c, timed_run, work_directory

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "resources"))
from resource_bounds import HALFWAY_ABOVE_1000, MIB, repeated  # noqa: E402

DIGITS = 100_000_000
LINES = 10_000_000
JUNK = bytes(b for b in range(256) if b != 0x0A and b not in b"0123456789+- \t\v\f\r") + \
    bytes(b for b in range(256) if b != 0x0A)

# name -> the pieces of the input, as in tests/resources/resource_bounds.py.
CLASSES = {
    "100M-digit share count (last digit decides)":
        lambda: [b"1\n7.04,7.25,", HALFWAY_ABOVE_1000, *repeated(b"0", DIGITS), b"1", b"\n"],
    "100M leading zeros":
        lambda: [b"1\n7.04,7.25,", *repeated(b"0", DIGITS), HALFWAY_ABOVE_1000, b"1", b"\n"],
    "huge share count (100M integer digits)":
        lambda: [b"1\n7.04,7.25,1", *repeated(b"0", DIGITS - 1), b"\n"],
    "long exponent: 1 and 100M zeros e-100000000":
        lambda: [b"1\n1", *repeated(b"0", DIGITS), b"e-100000000", b",2,3\n"],
    "long exponent: 0. 100M zeros 1e+100000000":
        lambda: [b"1\n0.", *repeated(b"0", DIGITS - 1), b"1e+100000000", b",2,3\n"],
    "1 GiB junk line":
        lambda: [*repeated(JUNK, 1024 * MIB), b"\n2\n7.04,7.25,1000\n"],
    "10M empty lines at each read":
        lambda: [*repeated(b"\n", LINES), b"2", *repeated(b"\n", LINES), b"7.04,",
                 *repeated(b"\r\n", LINES), b"7.25,1000\n"],
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, action="append",
                        help="a built tradecalc; give it twice to alternate two builds")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--work-dir", help="where the inputs go (default: a temporary directory)")
    parser.add_argument("--cc", default=os.environ.get("CC", "cc"))
    parser.add_argument("--only", nargs="*", help="the classes whose names contain one of these words")
    args = parser.parse_args()

    work_dir, temporary = work_directory(args.work_dir, "tradecalc-classes-")
    launcher = build_c(args.cc, work_dir, "measure_run", [])
    programs = [os.path.abspath(p) for p in args.program]

    print("%-46s %-10s %10s %10s %12s" % ("input class", "program", "median", "median CPU", "peak RSS"))
    for name, pieces in CLASSES.items():
        if args.only and not any(word in name for word in args.only):
            continue
        path = os.path.join(work_dir, "class.txt")
        with open(path, "wb") as out:
            for piece in pieces():
                out.write(piece)
        wall = {p: [] for p in programs}
        cpu = {p: [] for p in programs}
        rss = {p: 0 for p in programs}
        for run in range(args.runs):
            for program in programs[run % len(programs):] + programs[:run % len(programs)]:
                elapsed, cpu_time, peak = timed_run(launcher, [program], path, "file")
                wall[program].append(elapsed)
                cpu[program].append(cpu_time)
                rss[program] = max(rss[program], peak)
        os.remove(path)
        for index, program in enumerate(programs):
            print("%-46s %-10s %9.3fs %9.3fs %8d KiB" %
                  (name if index == 0 else "", "#%d" % (index + 1) if len(programs) > 1 else "",
                   statistics.median(wall[program]), statistics.median(cpu[program]), rss[program]), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
