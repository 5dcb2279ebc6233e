# WebAssembly for WASI with Debian's clang 14 (packages clang-14, lld-14,
# wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32 and
# libclang-rt-14-dev-wasm32), whose libraries sit under /usr like a
# multiarch target's. The program is a WASI command, tradecalc.wasm; it has
# no x87 and clang fuses no multiply and add unless told, so it prints the
# native bytes with the project's own flags alone.
#   cmake -S . -B build-wasm --toolchain cmake/wasm32-wasi.cmake
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)
# wasm-ld, which the clang driver looks for by that name; Debian names it
# wasm-ld-14.
# No names or debug sections: the module is shipped inside a page.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=/usr/bin/wasm-ld-14 -Wl,--strip-all")
# WebAssembly in clang 14 has no exceptions; the program throws none.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run the module under Node's built-in WASI (package nodejs), through
# the runner shipped beside the page.
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-warnings ${CMAKE_CURRENT_LIST_DIR}/../web/tradecalc-node.mjs)
