"""Runs the page's whole suite RUNS times in each engine given, pinned to
two cores while the machine's other cores are kept busy, and prints how
often each test failed: a check that fails by chance shows here before it
fails CI by chance.

    /usr/bin/python3 tests/web/repeat.py --runs=5 --engine=webkit --engine=firefox \
        --page=build-wasm/web/tradecalc.html --reference=build-dev/tradecalc \
        --module=build-wasm/tradecalc.wasm --page-module=build-wasm/web/tradecalc-page.wasm

Each run is pytest on this folder, as ctest's entries run it, with a JUnit
report read back for each test's outcome. The busy cores spin in processes
of their own, ended when the runs are.
"""

import argparse
import collections
import multiprocessing
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HERE = pathlib.Path(__file__).resolve().parent
PINNED_CORES = 2


def spin():
    """Keeps one core busy until killed."""
    while True:
        pass


def outcomes(report):
    """test id -> "passed", "failed" or "skipped", from a JUnit report."""
    found = {}
    for case in ElementTree.parse(report).getroot().iter("testcase"):
        name = case.get("classname", "") + "::" + case.get("name", "")
        if case.find("failure") is not None or case.find("error") is not None:
            found[name] = "failed"
        elif case.find("skipped") is not None:
            found[name] = "skipped"
        else:
            found[name] = "passed"
    return found


def one_run(engine, cores, options, report):
    """The suite once in `engine` on `cores`; each test's outcome (a
    collection that failed counts as the test "collection" failing)."""
    # Run from where repeat.py was, so that the paths in `options` mean what
    # they meant there; pytest finds this folder's pytest.ini from its path.
    command = ["taskset", "-c", ",".join(map(str, cores)), sys.executable, "-m", "pytest", str(HERE), "-q",
               "--engine=" + engine, "--junitxml=" + str(report)] + options
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True) as run:
        try:
            output = run.communicate()[0]
        finally:
            # Stopped early: pytest ends its engine as it quits.
            if run.poll() is None:
                run.send_signal(signal.SIGINT)
                run.wait()
    if not report.exists():
        print(output[-3000:])
        return {"collection": "failed"}
    found = outcomes(report)
    if run.returncode not in (0, 1):
        found["pytest's exit %d" % run.returncode] = "failed"
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--engine", action="append", choices=("chromium", "webkit", "firefox"))
    parser.add_argument("--cores", default="0,1", help="the two cores the runs are pinned to (default 0,1)")
    parser.add_argument("--busy-cores", help="the cores kept busy, as 2,3,4 (default: every other one)")
    known, options = parser.parse_known_args()
    # Ended by a signal, the runs still stop their pytest and spinners.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    cores = [int(core) for core in known.cores.split(",")]
    if len(cores) != PINNED_CORES:
        parser.error("give two cores")
    others = [core for core in sorted(os.sched_getaffinity(0)) if core not in cores]
    if known.busy_cores is not None:
        others = [int(core) for core in known.busy_cores.split(",")]
    spinners = []
    any_failed = False
    for core in others:
        process = multiprocessing.Process(target=spin, daemon=True)
        process.start()
        os.sched_setaffinity(process.pid, {core})
        spinners.append(process)
    try:
        with tempfile.TemporaryDirectory(prefix="tradecalc-repeat-") as folder:
            for engine in known.engine or ["chromium", "webkit", "firefox"]:
                failed, ran = collections.Counter(), collections.Counter()
                for run in range(known.runs):
                    report = pathlib.Path(folder) / ("%s-%d.xml" % (engine, run))
                    found = one_run(engine, cores, options, report)
                    for test, outcome in found.items():
                        ran[test] += outcome != "skipped"
                        failed[test] += outcome == "failed"
                    print("%s, run %d of %d: %d tests ran, %d failed"
                          % (engine, run + 1, known.runs, sum(outcome != "skipped" for outcome in found.values()),
                             sum(outcome == "failed" for outcome in found.values())), flush=True)
                print("%s: %d runs on cores %s, %d other cores busy; %d tests ran, %d of them in every run"
                      % (engine, known.runs, known.cores, len(spinners), sum(1 for count in ran.values() if count),
                         sum(1 for count in ran.values() if count == known.runs)))
                for test, count in sorted((test, count) for test, count in failed.items() if count):
                    print("  %s failed %d of %d" % (test, count, ran[test]))
                if not any(failed.values()):
                    print("  no test failed")
                any_failed = any_failed or any(failed.values())
    finally:
        for process in spinners:
            process.kill()
    # A script may run it and go by its status: 1 when any test failed once.
    return 1 if any_failed else 0


if __name__ == "__main__":
    sys.exit(main())
