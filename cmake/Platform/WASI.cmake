# SPDX-License-Identifier: MIT
# The WASI system for CMake versions that have no module for it (3.25 has
# none): WebAssembly modules as programs, static libraries as elsewhere.
# Found through the module path the WASI toolchain file sets.
set(WASI 1)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_STATIC_LIBRARY_PREFIX lib)
set(CMAKE_STATIC_LIBRARY_SUFFIX .a)
set(CMAKE_FIND_LIBRARY_PREFIXES lib)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
