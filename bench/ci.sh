#!/bin/sh
# A quick run of the benchmarks for continuous integration: they must build
# warning-free and run, the piece benchmarks' own checks must hold, and the
# whole-process comparison must find the plain C-library version printing
# the same bytes. Timings are printed, not judged: the figures that count
# come from a full run on a quiet machine (see CONTRIBUTING.md).
set -eu
cd "$(dirname "$0")/.."
build=${BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DTRADECALC_BENCHMARKS=ON -DBUILD_TESTING=OFF -DTRADECALC_WERROR=ON
cmake --build "$build" -j "$(nproc)"
"$build/bench/tradecalc_bench" --benchmark_min_time=0.01
echo "A 20,000-pass smoke run: start-up dominates, so its ratio says nothing about the target."
python3 bench/compare.py --program "$build/tradecalc" --work-dir "$build/compare" \
  --passes 20000 --runs 1 --no-huge
