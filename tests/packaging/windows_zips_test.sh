#!/usr/bin/env bash
# Both Windows zips as the package presets make them into out/: each must
# have the same bytes as the zip the preset's tests made from the same build,
# checked and unzipped, and whose program they ran under Wine (ctest's
# packaging.windows_zip, tests/packaging/windows_zip_test.py: the files, the
# licence, the page, no DLL needed). Runs from the top of the sources, after
# both Windows presets are built and tested:
#   bash tests/packaging/windows_zips_test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/packaging/shell_steps.sh

version=$(project_version build-windows-x64)
for preset in windows-x64 windows-i686; do
  run cpack --preset "$preset"
  name=tradecalc-$version-windows-$([ "$preset" = windows-x64 ] && echo x64 || echo x86).zip
  run cmp "out/$name" "build-$preset/tests/packaging/zip/$name"
done
