# 32-bit Windows with mingw-w64 (package g++-mingw-w64-i686), the platform
# the calculator was first written for. Its doubles go through the x87 unit,
# whose precision the program sets at start. Linked -static like the 64-bit
# program, so the .exe needs no DLL beside it.
#   cmake -S . -B build-windows-i686 --toolchain cmake/windows-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run the .exe under Wine's 32-bit loader (package wine32:i386, with
# i386 added as a foreign architecture), in the same kind of WINEPREFIX as
# the 64-bit program's: a scratch directory, with WINEDEBUG=-all.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
