#!/usr/bin/env python3
"""Times the whole tradecalc process against the plain C-library version of
the same dialogue (baseline.c) on one deterministic input of well-formed
passes, after checking that both write the same bytes.

    python3 bench/compare.py --program BUILD_DIR/tradecalc

or `cmake --build BUILD_DIR --target bench_compare` (needs
-DTRADECALC_BENCHMARKS=ON). Prints the median times of runs that alternate
the two programs, their ratio and each program's peak RSS; then the time and
peak RSS of tradecalc on a trade line whose share count has a hundred million
digits, and on a one-pass input. Exits 1 if the outputs differ or a program
fails; the targets are reported, not enforced.
"""

import argparse
import hashlib
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# The targets the figures are read against.
TARGET_RATIO = 20.0
TARGET_RSS_KIB = 4 * 1024
TARGET_HUGE_SECONDS = 1.0
HUGE_DIGITS = 100_000_000


def generate_passes(path, passes, seed):
    """Writes `passes` well-formed passes: markets 1 and 2, prices with two or
    three decimals, share counts on both sides of 1000 (1000 and 1001 among
    them), now and then with blanks after the commas."""
    state = seed
    def rand(n):
        nonlocal state  # a 64-bit LCG (Knuth's MMIX constants): the same input everywhere
        state = (state * 6364136223846793005 + 1442695040888963407) % 2**64
        return (state >> 33) % n
    counts = [1000, 1001, 999, 100, 500, 800, 1200, 1500, 2000, 3500, 10000]
    lines = []
    for _ in range(passes):
        market = 1 + rand(2)
        def price():
            if rand(4) == 0:
                return "%d.%03d" % (1 + rand(300), rand(1000))
            return "%d.%02d" % (1 + rand(300), rand(100))
        shares = counts[rand(len(counts))] if rand(2) else str(100 * (1 + rand(50)))
        separator = ", " if rand(8) == 0 else ","
        lines.append("%d\n%s%s%s%s%s\n" % (market, price(), separator, price(), separator, shares))
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write("".join(lines))


def generate_huge(path):
    """A Shanghai pass whose share count 1000.000...0001 has HUGE_DIGITS digits:
    as a float it is 1000, so the output is that of 7.04,7.25,1000."""
    zeros = b"0" * (1 << 20)
    with open(path, "wb") as out:
        out.write(b"1\n7.04,7.25,1000.")
        remaining = HUGE_DIGITS - 5
        while remaining > 0:
            out.write(zeros[:min(remaining, len(zeros))])
            remaining -= min(remaining, len(zeros))
        out.write(b"1\n")


def build_c(cc, work_dir, name, flags):
    exe = os.path.join(work_dir, name)
    subprocess.run([cc, "-O2", "-Wall", "-Wextra", *flags, "-o", exe, os.path.join(HERE, name + ".c")], check=True)
    return exe


def timed_run(launcher, program, input_path, stdin_mode):
    """Runs `program` under the launcher on the input with its output to
    /dev/null; returns (wall seconds, CPU seconds, peak RSS in KiB)."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    feeder = None
    if stdin_mode == "pipe":
        feeder = subprocess.Popen(["cat", input_path], stdout=subprocess.PIPE)
        stdin = feeder.stdout
    else:
        stdin = open(input_path, "rb")
    run = subprocess.run([launcher, program], stdin=stdin, stdout=devnull, stderr=subprocess.PIPE)
    stdin.close()
    os.close(devnull)
    if feeder:
        feeder.wait()
    if run.returncode != 0:
        sys.exit("%s ended with status %d" % (program, run.returncode))
    wall_ns, cpu_ns, rss_kib = map(int, run.stderr.split())
    return wall_ns / 1e9, cpu_ns / 1e9, rss_kib


def output_of(program, input_path):
    """The output of `program` on the input, as (byte count, SHA-256)."""
    with open(input_path, "rb") as stdin:
        child = subprocess.Popen([program], stdin=stdin, stdout=subprocess.PIPE)
    digest = hashlib.sha256()
    size = 0
    while block := child.stdout.read(1 << 20):
        digest.update(block)
        size += len(block)
    if child.wait() != 0:
        sys.exit("%s ended with status %d" % (program, child.returncode))
    return size, digest.hexdigest()


def first_difference(a, b, input_path):
    """The offset and surroundings of the first byte at which the outputs differ."""
    outs = [subprocess.run([p], stdin=open(input_path, "rb"), stdout=subprocess.PIPE, check=True).stdout
            for p in (a, b)]
    offset = next((i for i, (x, y) in enumerate(zip(*outs)) if x != y), min(map(len, outs)))
    return offset, [o[max(0, offset - 80):offset + 80] for o in outs]


def mib(kib):
    return "%.2f MiB" % (kib / 1024)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="the built tradecalc executable")
    parser.add_argument("--work-dir", help="where the inputs and the baseline go (default: a temporary directory)")
    parser.add_argument("--passes", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=5, help="timed runs of each program, alternated")
    parser.add_argument("--stdin", choices=["pipe", "file"], default="pipe",
                        help="feed the input through a pipe (default) or as the file itself")
    parser.add_argument("--cc", default=os.environ.get("CC", "cc"))
    parser.add_argument("--seed", type=int, default=20240601)
    parser.add_argument("--no-huge", action="store_true", help="skip the hundred-million-digit number")
    args = parser.parse_args()

    temporary = None
    work_dir = args.work_dir
    if not work_dir:
        temporary = tempfile.TemporaryDirectory(prefix="tradecalc-bench-")
        work_dir = temporary.name
    os.makedirs(work_dir, exist_ok=True)
    program = os.path.abspath(args.program)
    baseline = build_c(args.cc, work_dir, "baseline", ["-ffp-contract=off", "-Wno-format-security"])
    launcher = build_c(args.cc, work_dir, "measure_run", [])
    passes_path = os.path.join(work_dir, "passes.txt")
    generate_passes(passes_path, args.passes, args.seed)

    ours, theirs = output_of(program, passes_path), output_of(baseline, passes_path)
    print("input: %d passes, %d bytes; output %d bytes" % (args.passes, os.path.getsize(passes_path), ours[0]))
    if ours != theirs:
        offset, around = first_difference(program, baseline, passes_path)
        print("OUTPUTS DIFFER at byte %d:\n  tradecalc: %r\n  baseline:  %r" % (offset, around[0], around[1]))
        return 1
    print("outputs identical (SHA-256 %s)" % ours[1])

    load_before = os.getloadavg()[0]
    times = {program: [], baseline: []}
    cpu = {program: [], baseline: []}
    rss = {program: 0, baseline: 0}
    for run in range(args.runs):
        order = (baseline, program) if run % 2 == 0 else (program, baseline)
        for exe in order:
            elapsed, cpu_time, peak = timed_run(launcher, exe, passes_path, args.stdin)
            times[exe].append(elapsed)
            cpu[exe].append(cpu_time)
            rss[exe] = max(rss[exe], peak)
    print("%d runs of each, alternated; stdin %s, stdout /dev/null; load average before: %.2f" %
          (args.runs, "through a pipe" if args.stdin == "pipe" else "the file", load_before))
    print("%-10s %10s %10s %10s %12s %12s %12s" %
          ("", "median", "min", "max", "per pass", "median CPU", "peak RSS"))
    for name, exe in (("baseline", baseline), ("tradecalc", program)):
        t = times[exe]
        median = statistics.median(t)
        print("%-10s %9.3fs %9.3fs %9.3fs %9.0f ns %11.3fs %12s" %
              (name, median, min(t), max(t), median / args.passes * 1e9, statistics.median(cpu[exe]),
               mib(rss[exe])))
    ratio = statistics.median(times[baseline]) / statistics.median(times[program])
    cpu_ratio = statistics.median(cpu[baseline]) / statistics.median(cpu[program])
    print("ratio (baseline / tradecalc, median wall times): %.1fx   target >= %.0fx: %s" %
          (ratio, TARGET_RATIO, "met" if ratio >= TARGET_RATIO else "MISSED"))
    print("ratio of median CPU times (user + system): %.1fx" % cpu_ratio)
    print("tradecalc peak RSS %s   target < %s: %s" %
          (mib(rss[program]), mib(TARGET_RSS_KIB), "met" if rss[program] < TARGET_RSS_KIB else "MISSED"))

    one_path = os.path.join(work_dir, "one-pass.txt")
    generate_passes(one_path, 1, args.seed)
    _, _, one_rss = timed_run(launcher, program, one_path, args.stdin)
    print("tradecalc on one pass: peak RSS %s" % mib(one_rss))

    if not args.no_huge:
        huge_path = os.path.join(work_dir, "huge.txt")
        generate_huge(huge_path)
        plain_path = os.path.join(work_dir, "plain.txt")
        with open(plain_path, "w") as out:
            out.write("1\n7.04,7.25,1000\n")
        same = output_of(program, huge_path) == output_of(program, plain_path)
        elapsed, _, peak = timed_run(launcher, program, huge_path, args.stdin)
        print("tradecalc on a share count of %d digits: %.3fs, peak RSS %s, output as for 1000 shares: %s"
              "   target < %.0fs: %s" % (HUGE_DIGITS, elapsed, mib(peak), "yes" if same else "NO",
                                         TARGET_HUGE_SECONDS, "met" if elapsed < TARGET_HUGE_SECONDS else "MISSED"))
        if not same:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
