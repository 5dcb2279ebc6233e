# 64-bit Windows with mingw-w64 (package g++-mingw-w64-x86-64). The program
# is linked -static there, so the .exe needs no DLL beside it.
#   cmake -S . -B build-windows-x64 --toolchain cmake/windows-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model carries the whole standard library; -static folds
# its one runtime library into the executable.
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run the .exe under Wine (package wine64). Give it WINEPREFIX in a
# scratch directory and WINEDEBUG=-all; its first start takes a while.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
