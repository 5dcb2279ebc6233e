#!/bin/sh
# A quick run of the benchmarks for continuous integration: they must build
# warning-free and run, the piece benchmarks' own checks must hold, tradecalc,
# the flushed and the fully buffered C-library versions and the byte floor's
# copy must write the same bytes on both inputs, and tradecalc's instructions
# a pass, counted by callgrind, must stay within the limits below. Wall times
# are printed, not judged: the figures that count come from a full run on a
# quiet machine (bench/compare.py without options; see bench/README.md).
# The page's figures beside the native program's (bench/page_speed.py, a
# quick run) are printed too, from the wasm preset's build when it is there;
# the page's counts that hold on a loaded machine are the web.page_counts
# test's.
#
# It installs nothing: valgrind must be there (CI's install step has it).
#
# BENCH_INSTRUCTION_LIMITS=REALISTIC,MIXED replaces the limits, to try the
# check on a program that does not meet them yet.
set -eu
cd "$(dirname "$0")/.."

# At most this many instructions a pass (callgrind, Release build), on
# realistic lines and on the mixed lines: the targets compare.py prints,
# beside what the program takes now. The count is the difference between
# runs of 2,000 and 12,000 passes, so that start-up, the environment and the
# stack address cancel out. Measured on
# builds at about 2,600 and 1,590 a pass: repeated runs, environments of 0
# to 50,000 bytes and an inherited one gave the same count to the
# instruction; other input lengths (1,000 to 25,000 passes) moved it by less
# than one a pass (2,601.3-2,602.2 on realistic lines and 2,598.2-2,598.8 on
# mixed ones; 1,589.9-1,590.6 and 1,587.2-1,587.9). So a count needs a
# margin of one instruction below its limit, no more.
realistic_limit=1000
mixed_limit=1300
limits=${BENCH_INSTRUCTION_LIMITS:-$realistic_limit,$mixed_limit}

if ! command -v valgrind >/dev/null; then
  echo "bench/ci.sh needs valgrind for the instruction counts"
  exit 1
fi
build=${BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DTRADECALC_BENCHMARKS=ON -DBUILD_TESTING=OFF -DTRADECALC_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)"
echo "A 20,000-pass smoke run: start-up dominates the wall times, so their ratios say nothing about the targets."
python3 bench/compare.py --program "$build/tradecalc" --bench-program "$build/bench/tradecalc_bench" \
  --bench-min-time 0.01 --work-dir "$build/compare" --passes 20000 --runs 1 --no-huge \
  --instruction-limits "$limits"
page=build-wasm/web
if [ -f "$page/tradecalc.html" ] && [ -x /usr/bin/python3 ]; then
  /usr/bin/python3 bench/page_speed.py --program "$build/tradecalc" --module "$page/tradecalc-page.wasm" \
    --page "$page/tradecalc.html" --quick
else
  echo "No page figures: build the page first (cmake --workflow --preset wasm)"
fi
