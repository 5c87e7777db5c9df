# SPDX-License-Identifier: MIT
# Cross build for powerpc64le Linux; the tests run under user-mode emulation
# (qemu-user-static), nothing registered system-wide.
set(CMAKE_SYSTEM_PROCESSOR powerpc64le)
set(KALDOFEN_TRIPLE powerpc64le-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc64le-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux.cmake)
