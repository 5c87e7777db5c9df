# SPDX-License-Identifier: MIT
# Cross build for 32-bit x86 Linux (x87 arithmetic, FLT_EVAL_METHOD 2). The
# kernel runs the result directly: linked statically, it needs no 32-bit
# libraries on the machine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KALDOFEN_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux.cmake)
