# SPDX-License-Identifier: MIT
# The WASI modules of a build rebuilt from nothing in another directory,
# with a wasm-opt first on the PATH that fails the link if the link runs
# it (clang runs binaryen's wasm-opt at a link given an -O, where it finds
# one): the rebuilt modules must be the built ones byte for byte, and
# neither may hold the path of the sources or of a build directory, nor a
# debug section.
#
#   cmake -DSOURCE=<sources> -DTOOLCHAIN=<toolchain file> -DBUILD_TYPE=<type>
#         -DBINARY=<build dir> -DWORK=<scratch dir>
#         -DMODULES=<name>.wasm[:<name>.wasm...] -P tests/wasm_rebuild.cmake
string(REPLACE ":" ";" modules "${MODULES}")
set(targets)
foreach(module ${modules})
  string(REGEX REPLACE "\\.wasm$" "" target "${module}")
  list(APPEND targets ${target})
endforeach()

file(REMOVE_RECURSE ${WORK})
set(fake ${WORK}/fake-binaryen)
set(marker ${WORK}/wasm-opt-ran)
set(other ${WORK}/a/build/somewhere/else)
file(MAKE_DIRECTORY ${fake})
file(WRITE ${fake}/wasm-opt "#!/bin/sh\necho \"the link ran wasm-opt $*\" >&2\n: >'${marker}'\nexit 1\n")
file(CHMOD ${fake}/wasm-opt PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(step what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${fake}:$ENV{PATH}" ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} in ${other} failed:\n${log}")
  endif()
endfunction()
step("configuring" ${CMAKE_COMMAND} -S ${SOURCE} -B ${other} --toolchain ${TOOLCHAIN}
  -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DKALDOFEN_TESTS=OFF)
step("building" ${CMAKE_COMMAND} --build ${other} --target ${targets})
if(EXISTS ${marker})
  message(FATAL_ERROR "the link ran wasm-opt")
endif()

set(failed)
foreach(module ${modules})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BINARY}/${module} ${other}/${module}
    RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    list(APPEND failed "${module}: ${BINARY}/${module} and ${other}/${module} differ")
  endif()
  file(READ ${BINARY}/${module} bytes HEX)
  foreach(text "${SOURCE}" "${BINARY}" "${other}" ".debug_")
    string(HEX "${text}" hex)
    string(TOLOWER "${hex}" hex)
    string(FIND "${bytes}" "${hex}" at)
    if(NOT at EQUAL -1)
      list(APPEND failed "${module} holds '${text}'")
    endif()
  endforeach()
endforeach()
if(failed)
  list(JOIN failed "\n  " lines)
  message(FATAL_ERROR "\n  ${lines}")
endif()
list(JOIN modules ", " names)
message(STATUS "${names}: rebuilt byte for byte in ${other}, without wasm-opt, paths or debug sections")
