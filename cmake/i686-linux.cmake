# 32-bit x86 Linux with GCC's default x87 math: plain -m32, no -mfpmath=sse.
# This is the target whose wider registers the program must tame itself, so
# it is built exactly as a person would build it, with no extra float flags.
#   cmake -S . -B build-i686 --toolchain cmake/i686-linux.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

# C as well, for the GoogleTest sources the cross build compiles.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")

# Debian puts the <asm/...> kernel headers of -m32 builds behind the
# /usr/include/asm link that only gcc-multilib provides, and gcc-multilib
# cannot be installed beside a cross compiler such as aarch64-linux-gnu-g++.
# The x86 kernel headers serve both word sizes, so search them last.
if(NOT EXISTS /usr/include/asm AND EXISTS /usr/include/x86_64-linux-gnu/asm)
  string(APPEND CMAKE_C_FLAGS_INIT " -idirafter /usr/include/x86_64-linux-gnu")
  string(APPEND CMAKE_CXX_FLAGS_INIT " -idirafter /usr/include/x86_64-linux-gnu")
endif()

# The host's 64-bit libraries (GoogleTest among them) cannot link here.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run the program under user-mode emulation (package qemu-user).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
