#!/usr/bin/env bash
# Both Windows zips as the package presets make them into out/: each holds
# tradecalc.exe with no DLL beside it that Windows lacks, README.txt, the
# licence and the page, and has the same bytes as the zip whose unzipped
# program the build's tests ran under Wine (ctest's packaging.windows_zip).
# Runs from the top of the sources, after both Windows presets are built and
# tested:
#   bash tests/packaging/windows_zips_test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

run() {
  echo "+ $*"
  "$@"
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows-x64/CMakeCache.txt)
for preset in windows-x64 windows-i686; do
  run cpack --preset "$preset"
  name=tradecalc-$version-windows-$([ "$preset" = windows-x64 ] && echo x64 || echo x86)
  objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "build-$preset/CMakeCache.txt")
  run python3 tests/packaging/windows_zip_test.py --zip "out/$name.zip" --objdump "$objdump" \
    --license LICENSE --page build-wasm/web/tradecalc.html --work-dir "out/check-$preset" \
    --same-as "build-$preset/tests/packaging/zip/$name.zip"
done
