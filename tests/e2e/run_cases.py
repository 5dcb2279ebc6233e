#!/usr/bin/env python3
"""Runs every case in cases/ through the built program and compares byte for byte.

A case is a pair of files: NAME.in holds the exact bytes fed to standard
input through a pipe, NAME.out the exact transcript of standard output,
written in UTF-8 for reading and converted to GBK here, as the program writes
GBK. Every case must end with status 0 (the end of the input ends the
program). A Windows program also runs the cases of cases/windows/, on what
a Windows text-mode input alone does (a Ctrl-Z byte ends the input).

    run_cases.py --program PATH [--emulator "CMD ARGS"] [--windows] [NAME ...]
"""

import argparse
import pathlib
import sys

from transcript import run_problems, run_program

CASES = pathlib.Path(__file__).resolve().parent / "cases"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--emulator", default="", help="command that runs the program, e.g. qemu-i386 -L ROOT")
    parser.add_argument("--windows", action="store_true", help="the program writes CR LF line ends")
    parser.add_argument("names", nargs="*", help="only these cases")
    args = parser.parse_args()

    folders = [CASES] + ([CASES / "windows"] if args.windows else [])
    cases = {path.stem: path.with_suffix("") for folder in folders for path in folder.glob("*.in")}
    names = args.names or sorted(cases)
    failures = 0
    for name in names:
        data = cases[name].with_suffix(".in").read_bytes()
        expected = cases[name].with_suffix(".out").read_text(encoding="utf-8").encode("gbk")
        try:
            actual, status = run_program(args.program, data, args.emulator, args.windows)
        except AssertionError as error:
            print("FAIL %s: %s" % (name, error))
            failures += 1
            continue
        problems = run_problems(expected, actual, status)
        if problems:
            failures += 1
            print("FAIL %s\n%s" % (name, "\n".join(problems)))
        else:
            print("ok   %s" % name)
    print("%d of %d cases failed" % (failures, len(names)))
    return 1 if failures or not names else 0


if __name__ == "__main__":
    sys.exit(main())
