# SPDX-License-Identifier: MIT
# What the cross builds for Linux share: Debian's toolchain for the triple
# KALDOFEN_TRIPLE, its target root for libraries and headers, and static
# linking, so that the program runs without the target's libraries (under
# an emulator, or directly). Included by the toolchain file of each target.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KALDOFEN_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KALDOFEN_TRIPLE}-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_FIND_ROOT_PATH /usr/${KALDOFEN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
