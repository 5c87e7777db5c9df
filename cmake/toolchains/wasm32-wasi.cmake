# SPDX-License-Identifier: MIT
# WebAssembly for WASI hosts (node's node:wasi, a web page's own WASI
# layer) with Debian's clang-14, wasi-libc, the wasm32 builds of libc++
# and libc++abi, compiler-rt's builtins and lld. Each program comes out as
# a module named after its target at the top of the build directory:
#
#   cmake --workflow --preset wasm      build-wasm/kaldofen.wasm and
#                                       build-wasm/kaldofen-preview.wasm, and the tests
#   cmake -S . -B DIR --toolchain cmake/toolchains/wasm32-wasi.cmake -DKALDOFEN_TESTS=OFF
#
# A module runs under node with tests/wasi_runner.mjs:
#   node tests/wasi_runner.mjs build-wasm/kaldofen.wasm FILENAME [S?=?]...
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# cmake/Platform: the system and its flags, which CMake 3.25 does not know
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/..)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)

# C++ exceptions do not link for wasm32-wasi with clang 14 and these
# libraries; the program's sources throw none.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
# The flags of each build type are cmake/Platform/WASI-Clang-CXX.cmake's.

# The link: the objects, the libraries and lld, nothing else. Clang runs
# binaryen's wasm-opt over the module at any link given an -O option when
# it finds one (in its own directory or on the PATH), so the compile
# flags, which carry -O, stay off the link line (CMake puts the target on
# it by itself): the module is the same on a machine with binaryen and
# without. Stripped of everything but the code and the data: no debug
# sections, whatever the build type, and no names.
set(CMAKE_CXX_LINK_EXECUTABLE
  "<CMAKE_CXX_COMPILER> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES> -Wl,--strip-all")
