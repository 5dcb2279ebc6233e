#!/usr/bin/env bash
# The SHA256SUMS that the packaging writes beside the packages in out/: one
# line for each package there (the .deb, both Windows zips, the site's zip),
# no more, and each line's checksum right, checked as the README tells a
# person to. Runs from the top of the sources, after every package is in
# out/:
#   bash tests/packaging/sha256sums_test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/packaging/shell_steps.sh

version=$(project_version build-wasm)
expected="tradecalc-$version-site.zip
tradecalc-$version-windows-x64.zip
tradecalc-$version-windows-x86.zip
tradecalc_${version}_amd64.deb"
cd out
packages=$(ls tradecalc[-_]*.deb tradecalc[-_]*.zip | LC_ALL=C sort)
listed=$(sed 's/^[0-9a-f]\{64\}  //' SHA256SUMS)
echo "+ the packages in out/ and the names SHA256SUMS lists, against the four expected"
diff <(echo "$expected") <(echo "$packages")
diff <(echo "$expected") <(echo "$listed")
# As a person checks what they downloaded: with all four there, it checks
# every line.
run sha256sum -c --ignore-missing SHA256SUMS
