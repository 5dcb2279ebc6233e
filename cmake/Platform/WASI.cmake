# CMake 3.25 knows no WASI system; the toolchain file finds this through
# CMAKE_MODULE_PATH. A WASI program is one static module, named .wasm.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_STATIC_LIBRARY_PREFIX lib)
set(CMAKE_STATIC_LIBRARY_SUFFIX .a)
