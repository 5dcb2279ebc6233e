#!/usr/bin/env bash
# The Debian package: built with dpkg-buildflags' flags after the whole test
# suite passes on that build, checked by lintian and hardening-check,
# installed, run (the cross-target dialogue too) and removed again. Runs from
# the top of the sources as root, after the page is built (cmake --workflow
# --preset wasm) and the native build-dev/tradecalc it is compared with:
#   bash tests/packaging/deb_test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/packaging/shell_steps.sh

# A failed check must not leave the package installed.
cleanup() {
  if dpkg -s tradecalc >/dev/null 2>&1; then dpkg -r tradecalc >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT

rm -f out/tradecalc_*.deb
run cmake --workflow --preset deb --fresh
deb=$(ls out/tradecalc_*_amd64.deb)
# Any error or warning fails; info and pedantic tags are shown for the log,
# and then the overrides the package ships with what they hide (shown
# overrides would count as failures in the first run). Lintian warns when run
# as root unless allowed.
run lintian --allow-root --fail-on error,warning --display-info --pedantic "$deb"
run lintian --allow-root --fail-on none --show-overrides "$deb"

# The version of project(VERSION) in the package, its changelog and manual
# page, and the Windows zips' names below.
version=$(project_version build-deb)
echo "+ version $version"
run test "$(dpkg-deb -f "$deb" Version)" = "$version"

run dpkg -i "$deb"
run test -x /usr/bin/tradecalc
run test -f /usr/share/man/man1/tradecalc.1.gz
run test -f /usr/share/doc/tradecalc/README.md
# Every picture the README shows, where its links look for it.
for picture in $(grep -o '](screenshots/[^)]*\.png)' README.md | sed 's/^](//; s/)$//'); do
  run test -f "/usr/share/doc/tradecalc/$picture"
done
run test -f /usr/share/doc/tradecalc/copyright
# The browser version and the site, as the wasm step built them: diff
# finds a file of the site changed, missing or added.
run cmp /usr/share/tradecalc/tradecalc.html build-wasm/web/tradecalc.html
run diff -r /usr/share/tradecalc/site build-wasm/web/site
zcat /usr/share/doc/tradecalc/changelog.gz >out/changelog
run test "$(dpkg-parsechangelog -l out/changelog -S Version)" = "$version"
run zgrep -q "^\.TH TRADECALC 1 .* \"tradecalc $version\"" /usr/share/man/man1/tradecalc.1.gz

# The hardening dpkg-buildflags gives, checked on the installed program: PIE,
# stack protector, full RELRO, BIND_NOW and control-flow protection (the
# build adds -fcf-protection where dpkg-buildflags lacks it) must be there,
# and stack clash protection (added likewise), checked below.
# "Fortify Source functions" is waived: it wants at least one call turned into a
#   checked __*_chk call. The program's only fortifiable calls are memcpy and
#   read, into buffers it reaches through pointers whose size the compiler
#   cannot know, so _FORTIFY_SOURCE=2 has nothing to check and leaves them
#   plain; and poll, on one pollfd of its own whose size the compiler does
#   know to be right, so it calls the plain poll, proven safe. Any other
#   unprotected function fails the step.
# The linker marks a program as protected (the note hardening-check reads)
# only when every object in it is marked, the C library's start files too,
# and Debian 12's are not. Only where it cannot mark even an empty program is
# that check waived, and then the program's own code must show the flag:
# main starts with an endbr64.
hardening_waived=(--nofortify)
printf 'int main() { return 0; }\n' >out/cf-probe.cpp
run g++ -fcf-protection out/cf-probe.cpp -o out/cf-probe
if [[ $(readelf -n out/cf-probe) != *"x86 feature: IBT, SHSTK"* ]]; then
  echo "+ this C library's start files have no control-flow protection mark: check the code"
  hardening_waived+=(--nocfprotection)
  main_start=$(objdump -d --no-show-raw-insn --disassemble=main build-deb/tradecalc | grep -A1 '<main>:$')
  echo "$main_start"
  [[ $main_start == *endbr64* ]] || { echo "main has no endbr64: built without -fcf-protection"; exit 1; }
fi
echo "+ hardening-check --verbose ${hardening_waived[*]} /usr/bin/tradecalc"
hardening=$(hardening-check --verbose "${hardening_waived[@]}" /usr/bin/tradecalc) || { echo "$hardening"; exit 1; }
echo "$hardening"
if grep -q 'Fortify Source functions: no' <<<"$hardening"; then
  for function in $(sed -n 's/^[[:space:]]*unprotected: //p' <<<"$hardening"); do
    case $function in
      memcpy | read | poll) ;;
      *) echo "unprotected $function: find out why _FORTIFY_SOURCE leaves it plain"; exit 1 ;;
    esac
  done
fi
# Stack clash protection: hardening-check says "yes" only when it finds a
# probe loop of the shape it knows, which GCC 12 does not emit (a 64 KiB
# frame built with -fstack-clash-protection shows "unknown" too), and the
# program has no frame larger than a page to probe. Short of "yes", every
# compile unit of the program must have been compiled with the flag, as its
# debugging information records (the build's, before the package strips it).
if ! grep -q 'Stack clash protection: yes' <<<"$hardening"; then
  producers=$(readelf --debug-dump=info build-deb/tradecalc | sed -n 's/.*DW_AT_producer.*: //p')
  echo "+ compile units of build-deb/tradecalc without -fstack-clash-protection:"
  if [ -z "$producers" ] || grep -v -e '-fstack-clash-protection' <<<"$producers"; then
    echo "build-deb/tradecalc has code built without -fstack-clash-protection"
    exit 1
  fi
  echo "    none, of $(wc -l <<<"$producers")"
fi

# A short dialogue from the installed program: the same bytes as the build's,
# with the Shanghai worked figure in them.
printf '1\n7.04,7.25,1000\n' >out/dialogue.txt
echo "+ /usr/bin/tradecalc < out/dialogue.txt"
/usr/bin/tradecalc <out/dialogue.txt >out/installed.txt
build-dev/tradecalc <out/dialogue.txt >out/built.txt
run cmp out/installed.txt out/built.txt
run grep -q '7072\.679961' out/installed.txt
# Exact under Debian's flags too: the generated cross-target dialogue gives
# the same bytes as the native build's.
run python3 tests/cross/run_cross.py --program /usr/bin/tradecalc --reference build-dev/tradecalc \
  --work-dir out/cross-installed
run dpkg -r tradecalc
run test ! -e /usr/bin/tradecalc
