# SPDX-License-Identifier: MIT
# Cross build for s390x Linux; the tests run under user-mode emulation
# (qemu-user-static), nothing registered system-wide.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KALDOFEN_TRIPLE s390x-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux.cmake)
