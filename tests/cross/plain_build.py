#!/usr/bin/env python3
"""Builds tradecalc straight from its sources with a bare compiler command
(no CMake, no floating-point flag: only -std=c++20 -O2) and runs the
cross-target check on it. The exactness of the arithmetic must come from the
sources themselves, since a packager may build them with any flags.

  plain_build.py --compiler "CMD" --reference PATH --work-dir DIR
                 [--emulator "CMD"] [--without-source-guard]

--without-source-guard builds a copy of the trade arithmetic with its
no-contraction pragmas taken out and expects the check to FAIL: it shows that
the check can see what the pragmas prevent (on a target with fused
multiply-add).

Exit status 0 when the outcome is the expected one.
"""

import argparse
import glob
import os
import re
import shlex
import subprocess
import sys

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The program's translation units: main.cpp and its libraries' folders.
PROGRAM_FOLDERS = ["numbers", "formatted_io", "trade", "dialogue"]
GUARDED_SOURCE = os.path.join("trade", "charges.cpp")
# The lines of the guard, one per compiler.
GUARD_PRAGMA = re.compile(rb"^#pragma (STDC FP_CONTRACT|GCC optimize\(\"fp-contract|fp_contract)")


def program_sources():
    sources = [os.path.join(SOURCE_ROOT, "main.cpp")]
    for folder in PROGRAM_FOLDERS:
        sources += sorted(glob.glob(os.path.join(SOURCE_ROOT, folder, "*.cpp")))
    return sources


def unguarded_copy(work_dir):
    """A copy of the guarded source without its pragma lines, built with the
    source tree on the include path so that it compiles the same way."""
    with open(os.path.join(SOURCE_ROOT, GUARDED_SOURCE), "rb") as original:
        lines = original.read().splitlines(keepends=True)
    kept = [line for line in lines if not GUARD_PRAGMA.match(line)]
    if len(lines) - len(kept) != 3:
        sys.exit("expected three guard pragmas in %s, found %d"
                 % (GUARDED_SOURCE, len(lines) - len(kept)))
    path = os.path.join(work_dir, "charges-unguarded.cpp")
    with open(path, "wb") as copy:
        copy.writelines(kept)
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--without-source-guard", action="store_true")
    args = parser.parse_args()

    os.makedirs(args.work_dir, exist_ok=True)
    sources = program_sources()
    if args.without_source_guard:
        guarded = os.path.join(SOURCE_ROOT, GUARDED_SOURCE)
        sources = [unguarded_copy(args.work_dir) if s == guarded else s for s in sources]
    program = os.path.join(args.work_dir, "tradecalc")
    command = shlex.split(args.compiler) + ["-std=c++20", "-O2", "-I", SOURCE_ROOT] + sources + ["-o", program]
    print("+ " + " ".join(shlex.quote(part) for part in command), flush=True)
    subprocess.run(command, check=True)

    check = [sys.executable, os.path.join(SOURCE_ROOT, "tests", "cross", "run_cross.py"),
             "--program", program, "--reference", args.reference,
             "--work-dir", args.work_dir, "--emulator", args.emulator]
    status = subprocess.run(check).returncode
    if not args.without_source_guard:
        return status
    if status == 0:
        print("without the no-contraction pragmas the output is still the reference's: "
              "the check cannot see contraction on this target")
        return 1
    print("without the no-contraction pragmas the output differs, as it must")
    return 0


if __name__ == "__main__":
    sys.exit(main())
