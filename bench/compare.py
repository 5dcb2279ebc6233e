#!/usr/bin/env python3
"""Measures the whole tradecalc process against three yardsticks on the same
deterministic inputs, after checking that all of them write the same bytes:

  flushed C    baseline.c: the same dialogue with scanf and printf, standard
               output flushed after every text (three writes a pass);
  buffered C   baseline_buffered.c: the same calls and arithmetic with
               standard output fully buffered in 64 KiB;
  byte floor   cat copying the exact output bytes from a file: no reading
               of numbers, no arithmetic, no formatting, only the bytes.

    python3 bench/compare.py --program BUILD_DIR/tradecalc
        [--bench-program BUILD_DIR/bench/tradecalc_bench]

or `cmake --build BUILD_DIR --target bench_compare` (needs
-DTRADECALC_BENCHMARKS=ON). Two inputs: realistic lines (two-decimal prices
1-200, round-lot share counts 100-99,900, both markets) and mixed lines (two-
and three-decimal prices, counts on both sides of the 1000-share threshold,
blanks after some commas). For each it prints the median wall time of runs
that alternate the four programs, the three ratios and each program's peak
RSS; then, when valgrind is installed, tradecalc's instructions a pass
counted by callgrind; the piece benchmarks' time a call when given their
program; and the time and peak RSS of a share count with a hundred million
digits.

`--runs 0` checks the outputs and counts the instructions only (about 20 s).

Targets are printed beside the figures for a person to read. The exit status
is 1 when outputs differ, a program fails, a piece benchmark reports an
error, or (with --instruction-limits) tradecalc needs more instructions a
pass than allowed; wall times never fail a run.
"""

import argparse
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# The targets the figures are read against.
TARGET_INSTRUCTIONS = {"realistic": 1000, "mixed": 1300}  # a pass, at most
TARGET_BUFFERED_RATIO = 10.0  # buffered C / tradecalc, at least
TARGET_FLOOR_RATIO = 2.5  # tradecalc / byte floor, at most
TARGET_RSS_KIB = 4 * 1024
TARGET_HUGE_SECONDS = 1.0
HUGE_DIGITS = 100_000_000

# Instructions a pass are the difference between runs of these two lengths,
# divided by the passes between them, so that start-up and exit cancel out.
# Both runs read their input from a file: through a pipe, reads can return
# short and their number would vary.
DEFAULT_COUNTED_PASSES = (2_000, 12_000)


def lcg(seed):
    """A 64-bit LCG (Knuth's MMIX constants): the same input everywhere, and
    the first n passes of a longer input are those of a shorter one."""
    state = seed
    def rand(n):
        nonlocal state
        state = (state * 6364136223846793005 + 1442695040888963407) % 2**64
        return (state >> 33) % n
    return rand


def generate_realistic(path, passes, seed):
    """Writes `passes` passes as a broker's fills look: markets 1 and 2,
    prices 1.00 to 200.00 with two decimals, round lots of 100 to 99,900
    shares, no blanks."""
    rand = lcg(seed)
    def price():
        cents = 100 + rand(19_901)
        return "%d.%02d" % (cents // 100, cents % 100)
    lines = []
    for _ in range(passes):
        market = 1 + rand(2)
        buy, sell = price(), price()
        lines.append("%d\n%s,%s,%d\n" % (market, buy, sell, 100 * (1 + rand(999))))
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write("".join(lines))


def generate_mixed(path, passes, seed):
    """Writes `passes` well-formed passes: markets 1 and 2, prices with two or
    three decimals, share counts on both sides of 1000 (1000 and 1001 among
    them), now and then with blanks after the commas."""
    rand = lcg(seed)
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


INPUTS = (("realistic", generate_realistic), ("mixed", generate_mixed))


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


def work_directory(given, prefix):
    """(the directory to work in, what keeps it): `given`, made if missing,
    or a new temporary directory, removed once the keeper is dropped."""
    if given:
        os.makedirs(given, exist_ok=True)
        return os.path.abspath(given), None
    temporary = tempfile.TemporaryDirectory(prefix=prefix)
    return temporary.name, temporary


def build_c(cc, work_dir, name, flags):
    exe = os.path.join(work_dir, name)
    subprocess.run([cc, "-O2", "-Wall", "-Wextra", *flags, "-o", exe, os.path.join(HERE, name + ".c")], check=True)
    return exe


def timed_run(launcher, command, input_path, stdin_mode):
    """Runs `command` under the launcher on the input with its output to
    /dev/null; returns (wall seconds, CPU seconds, peak RSS in KiB)."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    feeder = None
    if stdin_mode == "pipe":
        feeder = subprocess.Popen(["cat", input_path], stdout=subprocess.PIPE)
        stdin = feeder.stdout
    else:
        stdin = open(input_path, "rb")
    run = subprocess.run([launcher, *command], stdin=stdin, stdout=devnull, stderr=subprocess.PIPE)
    stdin.close()
    os.close(devnull)
    if feeder:
        feeder.wait()
    if run.returncode != 0:
        sys.exit("%s ended with status %d" % (" ".join(command), run.returncode))
    wall_ns, cpu_ns, rss_kib = map(int, run.stderr.split())
    return wall_ns / 1e9, cpu_ns / 1e9, rss_kib


def output_of(command, input_path, copy_to=None):
    """The output of `command` on the input, as (byte count, SHA-256); with
    `copy_to`, the output is kept in that file too."""
    with open(input_path, "rb") as stdin:
        child = subprocess.Popen(command, stdin=stdin, stdout=subprocess.PIPE)
    digest = hashlib.sha256()
    size = 0
    copy = open(copy_to, "wb") if copy_to else None
    while block := child.stdout.read(1 << 20):
        digest.update(block)
        size += len(block)
        if copy:
            copy.write(block)
    if copy:
        copy.close()
    if child.wait() != 0:
        sys.exit("%s ended with status %d" % (" ".join(command), child.returncode))
    return size, digest.hexdigest()


def first_difference(a, b, input_path):
    """The offset and surroundings of the first byte at which the outputs differ."""
    outs = [subprocess.run(c, stdin=open(input_path, "rb"), stdout=subprocess.PIPE, check=True).stdout
            for c in (a, b)]
    offset = next((i for i, (x, y) in enumerate(zip(*outs)) if x != y), min(map(len, outs)))
    return offset, [o[max(0, offset - 80):offset + 80] for o in outs]


def callgrind_instructions(program, input_path, work_dir):
    """The instructions callgrind counts in a whole run of `program` on the
    input file (start-up and exit included), output to /dev/null."""
    out_file = os.path.join(work_dir, "callgrind.out")
    with open(input_path, "rb") as stdin, open(os.devnull, "wb") as devnull:
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file, program],
                       stdin=stdin, stdout=devnull, stderr=subprocess.DEVNULL, check=True)
    with open(out_file) as profile:
        for line in profile:
            if line.startswith("summary:"):
                os.remove(out_file)
                return int(line.split()[1])
    sys.exit("no summary line in callgrind's output for " + program)


def instructions_per_pass(program, generate, seed, work_dir, counted_passes):
    """(instructions a pass, instructions outside the passes): the runs on
    the two input lengths differ only by the passes between them."""
    short, long = counted_passes
    paths = [os.path.join(work_dir, "counted-%d.txt" % passes) for passes in counted_passes]
    for path, passes in zip(paths, counted_passes):
        generate(path, passes, seed)
    with open(paths[0], "rb") as short_input, open(paths[1], "rb") as long_input:
        if not long_input.read().startswith(short_input.read()):
            sys.exit("the short input is not the start of the long one: the difference would not be passes")
    totals = [callgrind_instructions(program, path, work_dir) for path in paths]
    for path in paths:
        os.remove(path)
    per_pass = (totals[1] - totals[0]) / (long - short)
    return per_pass, totals[0] - per_pass * short


def piece_benchmarks(bench_program, min_time):
    """Runs the piece benchmarks and prints each one's time a call; returns
    False when one of them reported an error (a check inside it failed)."""
    run = subprocess.run([bench_program, "--benchmark_format=json", "--benchmark_min_time=%g" % min_time],
                         stdout=subprocess.PIPE, check=True)
    report = json.loads(run.stdout)
    print("piece benchmarks (Google Benchmark, %s), time a call:" % os.path.basename(bench_program))
    ok = True
    for bench in report["benchmarks"]:
        if bench.get("error_occurred"):
            print("  %-44s ERROR: %s" % (bench["name"], bench.get("error_message", "")))
            ok = False
            continue
        extra = "".join("  %s=%.4g" % (key, bench[key]) for key in ("allocs_per_pass", "time_per_pass")
                        if key in bench)
        if "time_per_pass" in bench:
            extra += " s"
        print("  %-44s %10.4g %-2s wall %10.4g %-2s CPU%s" %
              (bench["name"], bench["real_time"], bench["time_unit"], bench["cpu_time"], bench["time_unit"], extra))
    return ok


def mib(kib):
    return "%.2f MiB" % (kib / 1024)


def check_outputs(name, commands, input_path, floor_path):
    """Checks that every program writes the same bytes on the input, and
    writes them to `floor_path` (from the buffered C program) for the byte
    floor; returns (passes' output size, digest) or None when they differ."""
    outputs = {label: output_of(command, input_path, floor_path if label == "buffered C" else None)
               for label, command in commands if label != "byte floor"}
    outputs["byte floor"] = output_of(["cat", floor_path], os.devnull)
    reference = outputs["tradecalc"]
    for label, command in commands:
        if outputs[label] != reference:
            if label == "byte floor":
                print("%s input: the byte floor's copy differs from tradecalc's output" % name)
            else:
                offset, around = first_difference(commands[-1][1], command, input_path)
                print("OUTPUTS DIFFER on the %s input at byte %d:\n  tradecalc: %r\n  %-10s %r"
                      % (name, offset, around[0], label + ":", around[1]))
            return None
    return reference


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="the built tradecalc executable (a Release build)")
    parser.add_argument("--bench-program", help="the built piece benchmarks (tradecalc_bench), to run them too")
    parser.add_argument("--bench-min-time", type=float, default=0.5,
                        help="Google Benchmark's --benchmark_min_time for the piece benchmarks")
    parser.add_argument("--work-dir", help="where the inputs and the baselines go (default: a temporary directory)")
    parser.add_argument("--passes", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=5,
                        help="timed runs of each program, alternated (0: outputs and instruction counts only)")
    parser.add_argument("--stdin", choices=["pipe", "file"], default="pipe",
                        help="feed the input through a pipe (default) or as the file itself")
    parser.add_argument("--cc", default=os.environ.get("CC", "cc"))
    parser.add_argument("--seed", type=int, default=20240601)
    parser.add_argument("--no-huge", action="store_true", help="skip the hundred-million-digit number")
    parser.add_argument("--counted-passes", default="%d,%d" % DEFAULT_COUNTED_PASSES, metavar="SHORT,LONG",
                        help="the two input lengths whose callgrind counts are subtracted")
    parser.add_argument("--no-callgrind", action="store_true", help="skip the instruction counts")
    parser.add_argument("--instruction-limits", metavar="REALISTIC,MIXED",
                        help="fail when tradecalc needs more instructions a pass than these (needs valgrind)")
    args = parser.parse_args()
    counted_passes = tuple(int(n) for n in args.counted_passes.split(","))
    limits = None
    if args.instruction_limits:
        limits = dict(zip(("realistic", "mixed"), map(float, args.instruction_limits.split(","))))
    callgrind = not args.no_callgrind and shutil.which("valgrind") is not None
    if limits and not callgrind:
        sys.exit("--instruction-limits needs callgrind: install valgrind")

    work_dir, temporary = work_directory(args.work_dir, "tradecalc-bench-")
    program = os.path.abspath(args.program)
    c_flags = ["-ffp-contract=off", "-Wno-format-security"]
    flushed = build_c(args.cc, work_dir, "baseline", c_flags)
    buffered = build_c(args.cc, work_dir, "baseline_buffered", c_flags)
    launcher = build_c(args.cc, work_dir, "measure_run", [])
    status = 0

    for name, generate in INPUTS:
        input_path = os.path.join(work_dir, name + ".txt")
        floor_path = os.path.join(work_dir, name + "-output.txt")
        generate(input_path, args.passes, args.seed)
        commands = [("flushed C", [flushed]), ("buffered C", [buffered]),
                    ("byte floor", ["/bin/cat", floor_path]), ("tradecalc", [program])]
        print()
        print("%s input: %d passes, %d bytes" % (name, args.passes, os.path.getsize(input_path)))
        same = check_outputs(name, commands, input_path, floor_path)
        if not same:
            return 1
        print("outputs identical: tradecalc, flushed C, buffered C, byte floor (%d bytes, SHA-256 %s)" % same)
        if args.runs == 0:
            os.remove(floor_path)
            continue

        load_before = os.getloadavg()[0]
        times = {label: [] for label, _ in commands}
        cpu = {label: [] for label, _ in commands}
        rss = {label: 0 for label, _ in commands}
        for run in range(args.runs):
            # Each run starts with the next program, so that none always
            # follows the same one.
            for label, command in commands[run % len(commands):] + commands[:run % len(commands)]:
                # The floor reads its own file; the input would only keep a feeder busy.
                stdin_path = os.devnull if label == "byte floor" else input_path
                elapsed, cpu_time, peak = timed_run(launcher, command, stdin_path, args.stdin)
                times[label].append(elapsed)
                cpu[label].append(cpu_time)
                rss[label] = max(rss[label], peak)
        print("%d runs of each, alternated; stdin %s (cat's from the file), stdout /dev/null; "
              "load average before: %.2f" % (args.runs, "through a pipe" if args.stdin == "pipe" else "the file",
                                             load_before))
        print("%-11s %10s %10s %10s %12s %12s %12s" %
              ("", "median", "min", "max", "per pass", "median CPU", "peak RSS"))
        for label, _ in commands:
            t = times[label]
            median = statistics.median(t)
            print("%-11s %9.3fs %9.3fs %9.3fs %9.0f ns %11.3fs %12s" %
                  (label, median, min(t), max(t), median / args.passes * 1e9, statistics.median(cpu[label]),
                   mib(rss[label])))
        # CPU times are shown too: on a busy machine they move less than wall times.
        for kind, figures in (("wall", times), ("CPU", cpu)):
            median = {label: statistics.median(t) for label, t in figures.items()}
            print("ratios of median %s times: flushed C / tradecalc %.1fx; buffered C / tradecalc %.1fx "
                  "(target at least %.0fx); tradecalc / byte floor %.1fx (target at most %.1fx)" %
                  (kind, median["flushed C"] / median["tradecalc"], median["buffered C"] / median["tradecalc"],
                   TARGET_BUFFERED_RATIO, median["tradecalc"] / median["byte floor"], TARGET_FLOOR_RATIO))
        print("tradecalc peak RSS %s (target below %s)" % (mib(rss["tradecalc"]), mib(TARGET_RSS_KIB)))
        os.remove(floor_path)

    print()
    over_limit = []
    if callgrind:
        short, long = counted_passes
        print("instructions a pass (callgrind, input from a file; runs of %d and %d passes subtracted):"
              % (short, long))
        for name, generate in INPUTS:
            per_pass, outside = instructions_per_pass(program, generate, args.seed, work_dir, counted_passes)
            verdict = ""
            if limits:
                over = per_pass > limits[name]
                verdict = "   limit %.0f: %s" % (limits[name], "OVER" if over else "under")
                if over:
                    over_limit.append("%s lines" % name)
                    status = 1
            print("  tradecalc, %-9s %8.1f   (target at most %d; start-up and exit %.0f)%s"
                  % (name, per_pass, TARGET_INSTRUCTIONS[name], outside, verdict))
        per_pass, outside = instructions_per_pass(buffered, generate_realistic, args.seed, work_dir, counted_passes)
        print("  buffered C, realistic %7.1f   (start-up and exit %.0f)" % (per_pass, outside))
    else:
        print("instructions a pass: not counted (%s)" %
              ("--no-callgrind" if args.no_callgrind else "valgrind is not installed"))

    if args.runs == 0:
        args.no_huge = True
    else:
        one_path = os.path.join(work_dir, "one-pass.txt")
        generate_realistic(one_path, 1, args.seed)
        _, _, one_rss = timed_run(launcher, [program], one_path, args.stdin)
        print("tradecalc on one pass: peak RSS %s" % mib(one_rss))

    if not args.no_huge:
        huge_path = os.path.join(work_dir, "huge.txt")
        generate_huge(huge_path)
        plain_path = os.path.join(work_dir, "plain.txt")
        with open(plain_path, "w") as out:
            out.write("1\n7.04,7.25,1000\n")
        same = output_of([program], huge_path) == output_of([program], plain_path)
        elapsed, _, peak = timed_run(launcher, [program], huge_path, args.stdin)
        print("tradecalc on a share count of %d digits: %.3fs (target below %.0fs), peak RSS %s, "
              "output as for 1000 shares: %s" % (HUGE_DIGITS, elapsed, TARGET_HUGE_SECONDS, mib(peak),
                                                 "yes" if same else "NO"))
        os.remove(huge_path)
        if not same:
            status = 1

    if args.bench_program:
        print()
        if not piece_benchmarks(os.path.abspath(args.bench_program), args.bench_min_time):
            print("a piece benchmark reported an error")
            status = 1
    if over_limit:
        print("tradecalc needs more instructions a pass than the limit on: " + ", ".join(over_limit))
    return status


if __name__ == "__main__":
    sys.exit(main())
