#!/usr/bin/env bash
# The site's zip as the site package preset makes it into out/: its files in
# sorted order and, unzipped, the site folder the wasm build wrote and the
# licence, every file at the zip's top with its bytes, none missing or
# added. Runs from the top of the sources, after the page and the site are
# built (cmake --workflow --preset wasm):
#   bash tests/packaging/site_zip_test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/packaging/shell_steps.sh

version=$(project_version build-wasm)
run cpack --preset site
zip=out/tradecalc-$version-site.zip
# Its files in sorted order, as CPack writes a component's, not in the
# order the file system lists them in, which differs from one to another.
echo "+ the files of $zip in sorted order"
names=$(unzip -Z1 "$zip")
diff <(echo "$names") <(LC_ALL=C sort <<<"$names")
unzipped=out/site-unzipped
rm -rf "$unzipped"
run unzip -q "$zip" -d "$unzipped"
run cmp LICENSE "$unzipped/LICENSE"
rm "$unzipped/LICENSE"
run diff -r build-wasm/web/site "$unzipped"
rm -rf "$unzipped"
