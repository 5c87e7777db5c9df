# SPDX-License-Identifier: MIT
# Cross build for Linux on another machine with Debian's toolchain for the
# triple KALDOFEN_TRIPLE (aarch64-linux-gnu, s390x-linux-gnu,
# riscv64-linux-gnu, powerpc64le-linux-gnu, i686-linux-gnu, ...):
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux.cmake \
#       -DKALDOFEN_TRIPLE=aarch64-linux-gnu -DCMAKE_CROSSCOMPILING_EMULATOR=qemu-aarch64-static
#
# The compilers are TRIPLE-gcc and TRIPLE-g++, the libraries and headers
# those of the target root /usr/TRIPLE. The program is linked statically,
# so that it runs without the target's libraries: the tests run it under
# the emulator that -DCMAKE_CROSSCOMPILING_EMULATOR names, each preset its
# own (qemu-ARCH-static from qemu-user-static, nothing registered
# system-wide), or directly where the build machine's kernel runs it
# (32-bit x86 on x86-64), where none is named.
set(KALDOFEN_TRIPLE "${KALDOFEN_TRIPLE}" CACHE STRING "Debian's triple of the Linux target, e.g. aarch64-linux-gnu")
if(NOT KALDOFEN_TRIPLE MATCHES "^([a-z0-9_]+)-linux-gnu[a-z0-9_]*$")
  message(FATAL_ERROR "cmake/toolchains/linux.cmake builds for the Linux triple given in KALDOFEN_TRIPLE "
    "(e.g. -DKALDOFEN_TRIPLE=aarch64-linux-gnu), not for '${KALDOFEN_TRIPLE}'")
endif()
# The projects that try_compile makes read this file again, without the
# cache: they are handed the triple.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KALDOFEN_TRIPLE)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${CMAKE_MATCH_1})
set(CMAKE_C_COMPILER ${KALDOFEN_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KALDOFEN_TRIPLE}-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_FIND_ROOT_PATH /usr/${KALDOFEN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
