# SPDX-License-Identifier: MIT
# WebAssembly for WASI hosts (node's node:wasi, a web page's own WASI
# layer) with Debian's clang-14, wasi-libc, the wasm32 builds of libc++
# and libc++abi, compiler-rt's builtins and lld: the programs come out as
# kaldofen.wasm and so on in the build directory.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/..)   # Platform/WASI.cmake
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# C++ exceptions do not link for wasm32-wasi with clang 14 (libc++abi has
# no unwinder there); the sources throw none.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
# No debug information in any build type: a module carries what it is
# built with, paths included, and each build type's optimisation without
# the -g of RelWithDebInfo.
set(CMAKE_CXX_FLAGS_DEBUG_INIT "-O0")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO_INIT "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os -DNDEBUG")

# The link: the objects, the libraries and lld, nothing else. Clang runs
# binaryen's wasm-opt over the module at any link given an -O option when
# it finds one (in its own directory or on the PATH), so the compile
# flags, which carry -O, stay off the link line: the module is the same on
# a machine with binaryen and without. Stripped of its debug and name
# sections, which would carry the objects' paths and the symbols.
set(CMAKE_CXX_LINK_EXECUTABLE
  "<CMAKE_CXX_COMPILER> --target=wasm32-wasi <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES> -Wl,--strip-all")
