#!/bin/sh
# Builds the fuzz targets with clang, libFuzzer, ASan and UBSan, and runs each
# for a while from its seed corpus. Exits non-zero on the first crash,
# sanitizer report, failed check or timeout; libFuzzer then leaves the input
# that did it as crash-*/timeout-* in the current directory.
#
#   tests/fuzz/smoke.sh                     about a minute per target (CI)
#   FUZZ_SECONDS=3600 tests/fuzz/smoke.sh   a longer run, an hour per target
#
# Environment: FUZZ_SECONDS (per target, default 60), FUZZ_BUILD_DIR (default
# build-fuzz in the source tree), FUZZ_WORK_DIR (where new corpus entries go,
# default a fresh temporary directory; the committed seeds are never changed).
set -eu

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build_dir=${FUZZ_BUILD_DIR:-$source_dir/build-fuzz}
work_dir=${FUZZ_WORK_DIR:-$(mktemp -d)}

cmake -S "$source_dir" -B "$build_dir" \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRADECALC_FUZZ=ON -DTRADECALC_SANITIZE=address,undefined -DTRADECALC_WERROR=ON >/dev/null
cmake --build "$build_dir" --target fuzz_reader fuzz_dialogue -j "$(nproc)"

for name in reader dialogue; do
  mkdir -p "$work_dir/$name"
  echo "== fuzz_$name: $seconds s, new inputs in $work_dir/$name"
  # A first directory that libFuzzer may write to, then the seeds read-only.
  # -timeout: an input that takes seconds means the loop spins.
  "$build_dir/tests/fuzz/fuzz_$name" \
    -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -dict="$source_dir/tests/fuzz/reads.dict" \
    "$work_dir/$name" "$source_dir/tests/fuzz/corpus/$name"
done
echo "== fuzzing clean"
