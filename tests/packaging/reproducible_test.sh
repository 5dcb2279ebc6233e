#!/usr/bin/env bash
# Every package in out/ (the .deb, both Windows zips, the site's zip), and
# SHA256SUMS beside them, built again from a copy of the sources in another
# directory, on another file system where there is one, minutes later, with
# nothing set by the caller, has the same bytes, so that anyone can check a
# published one by building it; diffoscope shows how two differ. A package
# not built again here fails. Runs from the top of the sources, after the
# packages are in out/:
#   bash tests/packaging/reproducible_test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/packaging/shell_steps.sh
source_dir=$(pwd)
jobs=$(nproc)

# Elsewhere: on a file system of another kind where there is one, as the
# order in which a folder lists its files, and the size of a folder, are
# the file system's (ext4 lists them by a hash, tmpfs newest first), and a
# package must follow neither.
rebuild_parent=/tmp
if [ -d /dev/shm ] && ! grep -qw noexec <<<"$(findmnt -n -o OPTIONS /dev/shm)" &&
  [ "$(stat -f -c %T /dev/shm)" != "$(stat -f -c %T .)" ]; then
  rebuild_parent=/dev/shm
fi
rebuild=$(mktemp -d "$rebuild_parent/tradecalc-rebuild.XXXXXX")
# The sources as they stand, tracked and new (a clone owned by another user
# than root is still this run's own).
echo "+ copy of the sources in $rebuild"
git -c safe.directory="$source_dir" ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$rebuild"
(
  cd "$rebuild"
  # The page and the site first: the packages carry them.
  run cmake --preset wasm -DBUILD_TESTING=OFF
  run cmake --build --preset wasm -j "$jobs"
  run cmake --preset deb -DBUILD_TESTING=OFF
  run cmake --build --preset deb -j "$jobs"
  run cpack --preset deb
  run cmake -P cmake/package-windows.cmake
  run cpack --preset site
)
for package in out/*.deb out/*.zip out/SHA256SUMS; do
  run test -f "$rebuild/$package"
done
reproduced=yes
for rebuilt in "$rebuild"/out/*; do
  if [ -f "$rebuilt" ]; then
    package=out/${rebuilt##*/}
    echo "+ cmp $package $rebuilt"
    if ! cmp "$package" "$rebuilt"; then
      diffoscope "$package" "$rebuilt" || true
      reproduced=no
    fi
  fi
done
run test "$reproduced" = yes
rm -rf "$rebuild"

