# SPDX-License-Identifier: MIT
# Cross build for riscv64 Linux; the tests run under user-mode emulation
# (qemu-user-static), nothing registered system-wide.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(KALDOFEN_TRIPLE riscv64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-riscv64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux.cmake)
