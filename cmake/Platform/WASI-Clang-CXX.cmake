# SPDX-License-Identifier: MIT
# The flags of each build type for WASI modules, in place of those CMake
# gives Clang elsewhere: no -g (the link strips the module anyway), and
# -O2 for the optimised types, which under node runs as fast as -O3 in a
# smaller module. RelWithDebInfo, the type of the other release builds,
# is the same as Release here, so both give the same module.
set(CMAKE_CXX_FLAGS_DEBUG_INIT "-O0")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO_INIT "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os -DNDEBUG")
