#!/usr/bin/env bash
# Installs, with apt-get as root, everything continuous integration builds and
# tests with, then checks that every compiler it installed works. Runs on its
# own too:
#   bash .ci/install_packages.sh
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

run() {
  echo "+ $*"
  "$@"
}

# apt-get says a lot; show it only when it fails.
apt_install() {
  echo "+ apt-get install -y $*"
  local log
  log=$(mktemp)
  if ! apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends "$@" >"$log" 2>&1; then
    tail -n 40 "$log"
    return 1
  fi
  rm -f "$log"
}

run apt-get update -q -o DPkg::Lock::Timeout=600 >/dev/null
# x11-utils and xfonts-encodings are the README's luit for Debian 12: the
# package luit would break x11-utils, which Chromium needs below.
apt_install cmake make g++ clang libclang-rt-14-dev googletest libgtest-dev \
  libbenchmark-dev python3 dpkg-dev file x11-utils xfonts-encodings strace tmux qemu-user wine64 \
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix lintian devscripts
# Debian's gcc-multilib and g++-multilib conflict with every cross gcc (they
# own the /usr/include/asm link), and apt-get cannot install both kinds in one
# command. The versioned g++-12-multilib brings the same 32-bit libraries
# without the conflict; the link it lacks is made by hand below.
apt_install gcc-12-aarch64-linux-gnu
apt_install g++-aarch64-linux-gnu
apt_install g++-12-multilib
# WebAssembly: Debian's clang 14 with wasi-libc and libc++ for wasm32, Node
# to run the module, Binaryen (wasm-opt) for the page's resumable copy of it,
# esbuild to bundle the page's script, and Chromium driven by WebDriver (for
# Debian's own /usr/bin/python3, whose pytest runs the page's tests) with a
# CJK font for the page.
apt_install clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 \
  libclang-rt-14-dev-wasm32 nodejs binaryen esbuild chromium chromium-driver python3-selenium python3-pytest \
  fonts-wqy-microhei
# The page in the other two engines people use: WebKit (WebKitGTK's
# MiniBrowser and WebKitWebDriver, run under Xvfb; xclip fills its
# clipboard) and Gecko (Firefox ESR, headless, driven by puppeteer-core).
apt_install webkit2gtk-driver xvfb xauth xclip firefox-esr
# npm brings the page test's axe-core, pinned by its lockfile: Debian's,
# unless the machine's Node.js came with its own (which conflicts with it).
if ! command -v npm >/dev/null; then
  apt_install npm
fi
if [ ! -e /usr/include/asm ]; then
  run ln -s x86_64-linux-gnu/asm /usr/include/asm
fi
# The cross compilers of Debian's other release architectures, one command
# each, after the multilib package.
cross_triplets=(s390x-linux-gnu powerpc64le-linux-gnu riscv64-linux-gnu arm-linux-gnueabihf arm-linux-gnueabi)
for triplet in "${cross_triplets[@]}"; do
  apt_install "g++-$triplet"
done
# For the packages built twice: git lists the sources to copy, diffoscope
# shows how two builds differ; unzip opens the site's zip.
apt_install git diffoscope-minimal unzip
# The newest clang (Debian's security archive carries it) and an older GCC
# for the flag-free compiles; callgrind counts the benchmark's instructions.
apt_install clang-22 g++-11 valgrind
# Wine's 32-bit half, for the 32-bit Windows program: i386 as a foreign
# architecture, then wine32:i386 beside wine64. Simulated first: it must
# remove nothing (a 32-bit library taking a 64-bit one's place would).
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  run dpkg --add-architecture i386
  run apt-get update -q -o DPkg::Lock::Timeout=600 >/dev/null
fi
removals=$(apt-get install -s -q --no-install-recommends wine32:i386 | sed -n 's/^Remv //p')
if [ -n "$removals" ]; then
  echo "installing wine32:i386 would remove:"
  echo "$removals"
  exit 1
fi
apt_install wine32:i386
# Every compiler must be there and work, or a later step fails obscurely.
probe=$(mktemp -d)
printf '#include <cerrno>\n#include <unistd.h>\nint main() { return errno; }\n' >"$probe/probe.cpp"
run g++ -m32 "$probe/probe.cpp" -o "$probe/m32"
run aarch64-linux-gnu-g++ "$probe/probe.cpp" -o "$probe/aarch64"
for triplet in "${cross_triplets[@]}"; do
  run "$triplet-g++" "$probe/probe.cpp" -o "$probe/$triplet"
done
run x86_64-w64-mingw32-g++-posix "$probe/probe.cpp" -o "$probe/w64.exe"
run i686-w64-mingw32-g++-posix "$probe/probe.cpp" -o "$probe/w32.exe"
run clang++ "$probe/probe.cpp" -o "$probe/clang"
run clang++-22 "$probe/probe.cpp" -o "$probe/clang-22"
run clang++-22 -m32 "$probe/probe.cpp" -o "$probe/clang-22-m32"
run g++-11 "$probe/probe.cpp" -o "$probe/g++-11"
run clang++-14 --target=wasm32-wasi --sysroot=/usr -fno-exceptions -fuse-ld=/usr/bin/wasm-ld-14 "$probe/probe.cpp" -o "$probe/probe.wasm"
rm -rf "$probe"
