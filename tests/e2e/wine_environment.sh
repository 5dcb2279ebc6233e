# shellcheck shell=bash
# Sourced, not run: sets up Wine for the Windows programs' tests in this
# shell. Both programs share one scratch prefix and one wineserver that stays
# up between their runs (each run would otherwise start its own, and the
# first start of a prefix takes many seconds):
#   source tests/e2e/wine_environment.sh
# Needs wine64, and wine32:i386 for the 32-bit program. Stop the server with
# "/usr/lib/wine/wineserver64 -k" when done.
#
# Some kernels run no 32-bit x86 code (built or booted without IA-32
# emulation): there, as root, the 32-bit Wine runs under qemu-i386, which
# binfmt_misc is told to start for every 32-bit x86 program. qemu then
# gives the guest 2 GiB and 16 MiB of address space: Wine reserves the space
# above 2 GiB one 64 KiB piece at a time, by hints that qemu 7.2 does not
# honour, and over a 4 GiB space that takes a minute at every start.

export WINEPREFIX=${WINEPREFIX:-$(mktemp -d)}
# No Mono or Gecko: the prefix would otherwise offer to install them.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

tradecalc_runs_i386() {
  local probe
  probe=$(mktemp -d)
  # A do-nothing 32-bit program: the i386 C library's loader is one.
  cp /lib/ld-linux.so.2 "$probe/probe" 2>/dev/null && chmod +x "$probe/probe"
  "$probe/probe" --version >/dev/null 2>&1
  local status=$?
  rm -rf "$probe"
  return $status
}

qemu_i386_entry=/proc/sys/fs/binfmt_misc/qemu-i386
if [ -x /usr/lib/wine/wine ] && [ ! -e $qemu_i386_entry ] && ! tradecalc_runs_i386; then
  echo "+ this kernel runs no 32-bit x86 code: 32-bit programs go to qemu-i386 (binfmt_misc)"
  if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  fi
  # The ELF header of an i386 executable or shared object, as qemu-user's
  # own binfmt entries give it; F opens qemu-i386 now, for every namespace.
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' \
    >/proc/sys/fs/binfmt_misc/register
fi
if [ -e $qemu_i386_entry ] && grep -qx enabled $qemu_i386_entry; then
  export QEMU_RESERVED_VA=0x81000000
fi
unset -f tradecalc_runs_i386
unset qemu_i386_entry

echo "+ /usr/lib/wine/wineserver64 -p300; /usr/lib/wine/wine64 wineboot --init (WINEPREFIX=$WINEPREFIX)"
/usr/lib/wine/wineserver64 -p300
/usr/lib/wine/wine64 wineboot --init
