# SPDX-License-Identifier: MIT
# Every source file of the project names its licence in its first lines:
#   cmake -DROOT=<source dir> -P cmake/check_licence_lines.cmake
# Fails, naming them, when any file under src, tests, fuzz, tools, bench,
# cmake or packaging's scripts, or any of the page's sources in web (not
# what npm installs there), lacks an SPDX-License-Identifier line in its
# first three lines.
file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/src/* ${ROOT}/tests/* ${ROOT}/fuzz/*.cpp ${ROOT}/fuzz/CMakeLists.txt
  ${ROOT}/tools/* ${ROOT}/bench/* ${ROOT}/cmake/* ${ROOT}/packaging/*.cmake)
list(FILTER sources EXCLUDE REGEX "(__pycache__/|\\.pyc$)")
file(GLOB page_sources RELATIVE ${ROOT} ${ROOT}/web/*.js ${ROOT}/web/*.mjs ${ROOT}/web/*.html ${ROOT}/web/*.css
  ${ROOT}/web/package.json)
list(APPEND sources ${page_sources})
list(APPEND sources CMakeLists.txt .ci/run kaldofen.1 kaldofen-preview.1)
set(missing)
foreach(f ${sources})
  file(STRINGS ${ROOT}/${f} head LIMIT_COUNT 3)
  string(FIND "${head}" "SPDX-License-Identifier: MIT" at)
  if(at EQUAL -1)
    list(APPEND missing ${f})
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " names)
  message(FATAL_ERROR "no SPDX-License-Identifier line in:\n  ${names}")
endif()
list(LENGTH sources n)
message(STATUS "licence lines: ${n} files, all named")
