# SPDX-License-Identifier: MIT
# The tests of a WASI build (cmake/toolchains/wasm32-wasi.cmake), included
# by the top CMakeLists.txt. No GoogleTest program runs as WebAssembly: C++
# exceptions do not link for wasm32-wasi with clang 14, and a WASI program
# starts no processes. So a native build of the test program, in native/
# of this build directory, runs the module built here under node as a
# process in place of the native program (KALDOFEN_WASM_PROGRAM in
# tests/CMakeLists.txt); its cases, wasm.* with the label wasm, are this
# build's tests, beside the module's own checks below.

# AUTO builds the tests where node is found (the top CMakeLists.txt looks
# for it); ON requires it.
if(NOT KALDOFEN_NODE)
  message(STATUS "node not found: building the WASI module without its tests (-DKALDOFEN_TESTS=ON requires it)")
  return()
endif()

# The native build, with the system's C++ compiler and GoogleTest; only
# its program for the module is built.
include(ExternalProject)
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(kaldofen_native_build $(MAKE) kaldofen_wasm_tests)   # make's jobs shared with the sub-build
else()
  set(kaldofen_native_build ${CMAKE_COMMAND} --build <BINARY_DIR> --target kaldofen_wasm_tests)
endif()
set(kaldofen_native_tests ${CMAKE_BINARY_DIR}/native)
ExternalProject_Add(kaldofen_native_tests
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${kaldofen_native_tests}
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DKALDOFEN_TESTS=ON
    -DKALDOFEN_WASM_PROGRAM=$<TARGET_FILE:kaldofen>
    -DKALDOFEN_NODE=${KALDOFEN_NODE}
  BUILD_COMMAND ${kaldofen_native_build}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  DEPENDS kaldofen)

# The native build's discovered cases become this directory's tests once
# it has been configured; until then one failing test says so.
set(kaldofen_wasm_cases "${kaldofen_native_tests}/tests/kaldofen_wasm_tests[1]_include.cmake")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/kaldofen_wasm_cases.cmake "\
if(EXISTS \"${kaldofen_wasm_cases}\")
  include(\"${kaldofen_wasm_cases}\")
else()
  add_test(wasm_cases_NOT_BUILT \"${CMAKE_COMMAND}\" -E false)
endif()
")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/kaldofen_wasm_cases.cmake)

# The preview module's texts of the bounds against the program module's
# report, for the same files, under node.
add_test(NAME wasm_preview_report
  COMMAND ${KALDOFEN_NODE} --experimental-wasi-unstable-preview1 ${CMAKE_CURRENT_LIST_DIR}/wasi_preview_test.mjs
    ${CMAKE_CURRENT_LIST_DIR}/wasi_runner.mjs $<TARGET_FILE:kaldofen> $<TARGET_FILE:kaldofen-preview>
    ${CMAKE_CURRENT_BINARY_DIR}/wasi_preview)
set_tests_properties(wasm_preview_report PROPERTIES LABELS wasm)

# The modules rebuilt from nothing in another directory, with a wasm-opt
# first on the PATH that fails the link if it is run: the same bytes, no
# path of either build directory or of the sources in them, no debug
# section.
add_test(NAME wasm_rebuild
  COMMAND ${CMAKE_COMMAND}
    -DSOURCE=${PROJECT_SOURCE_DIR}
    -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}
    -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DWORK=${CMAKE_BINARY_DIR}/rebuild-elsewhere
    -DBINARY=${CMAKE_BINARY_DIR}
    -DMODULES=$<TARGET_FILE_NAME:kaldofen>:$<TARGET_FILE_NAME:kaldofen-preview>
    -P ${CMAKE_CURRENT_LIST_DIR}/wasm_rebuild.cmake)
set_tests_properties(wasm_rebuild PROPERTIES LABELS wasm TIMEOUT 600)

