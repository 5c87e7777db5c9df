# SPDX-License-Identifier: MIT
# Cross build for aarch64 Linux; the tests run under user-mode emulation
# (qemu-user-static), nothing registered system-wide.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KALDOFEN_TRIPLE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux.cmake)
