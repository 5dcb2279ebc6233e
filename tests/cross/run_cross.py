#!/usr/bin/env python3
"""Runs a tradecalc built for another target and a native reference build on
the same generated dialogue input, and requires the same output bytes.

The last printed digit depends on how a machine rounds (x87 registers, fused
multiply-add, the C library's conversions), so any difference at all is a
fault of the target build. A Windows program writes CR LF line ends: its
output must have a CR before every LF, and is compared after CR LF -> LF. It
also reads the input once with LF and once with CR LF line ends, which its
text-mode input must make the same.

  run_cross.py --program PATH --reference PATH [--emulator "CMD"] [--windows]
               [--passes N] [--seed S] [--work-dir DIR]

Exit status 0 when the outputs agree; 1 with the first difference shown.
"""

import argparse
import os
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generate_trades import generate  # noqa: E402

# Emulated runs of a few thousand passes take seconds; a hung one must not
# hold the test suite for long.
TIMEOUT_SECONDS = 300


def run(command, input_path):
    with open(input_path, "rb") as stdin:
        finished = subprocess.run(command, stdin=stdin, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=TIMEOUT_SECONDS)
    return finished.returncode, finished.stdout, finished.stderr


def first_difference(expected, actual):
    """Line number (from 1) and the lines around the first difference."""
    expected_lines = expected.split(b"\n")
    actual_lines = actual.split(b"\n")
    for number, (left, right) in enumerate(zip(expected_lines, actual_lines)):
        if left != right:
            break
    else:
        number = min(len(expected_lines), len(actual_lines))
    start = max(0, number - 3)
    return (number + 1,
            expected_lines[start:number + 2],
            actual_lines[start:number + 2])


def report(label, expected, actual):
    line, expected_context, actual_context = first_difference(expected, actual)
    print("%s: output differs from the reference at line %d (%d vs %d bytes)"
          % (label, line, len(expected), len(actual)))
    print("  reference:")
    for text in expected_context:
        print("    %r" % text)
    print("  program:")
    for text in actual_context:
        print("    %r" % text)


def windows_lines(output):
    """LF line ends of a text-mode Windows output, or None if some LF has no
    CR before it."""
    if output.count(b"\n") != output.count(b"\r\n"):
        return None
    return output.replace(b"\r\n", b"\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--windows", action="store_true")
    parser.add_argument("--passes", type=int, default=4000)
    parser.add_argument("--seed", type=int, default=20240601)
    parser.add_argument("--work-dir", default=".")
    args = parser.parse_args()

    if not os.path.isfile(args.reference):
        print("no reference program at %s: build the native program first "
              "(cmake --workflow --preset dev) or set TRADECALC_REFERENCE_PROGRAM"
              % args.reference)
        return 1

    os.makedirs(args.work_dir, exist_ok=True)
    data = generate(args.passes, args.seed)
    inputs = [("LF input", os.path.join(args.work_dir, "cross-input.txt"), data)]
    if args.windows:
        inputs.append(("CR LF input", os.path.join(args.work_dir, "cross-input-crlf.txt"),
                       data.replace(b"\n", b"\r\n")))
    for _, path, content in inputs:
        with open(path, "wb") as out:
            out.write(content)

    status, expected, errors = run([args.reference], inputs[0][1])
    if status != 0 or errors:
        print("reference program: status %d, stderr %r" % (status, errors[:500]))
        return 1

    program = shlex.split(args.emulator) + [args.program]
    failed = False
    for label, path, _ in inputs:
        status, actual, errors = run(program, path)
        if status != 0:
            print("%s: status %d, stderr %r" % (label, status, errors[:500]))
            failed = True
            continue
        if args.windows:
            converted = windows_lines(actual)
            if converted is None:
                print("%s: a line feed without carriage return in Windows output" % label)
                failed = True
                continue
            actual = converted
        if actual != expected:
            report(label, expected, actual)
            with open(os.path.join(args.work_dir, "cross-output-program.txt"), "wb") as out:
                out.write(actual)
            with open(os.path.join(args.work_dir, "cross-output-reference.txt"), "wb") as out:
                out.write(expected)
            failed = True
            continue
        print("%s: %d passes, %d output bytes, same as the reference"
              % (label, args.passes, len(actual)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
