# SPDX-License-Identifier: MIT
# The version of project() is the one every document names:
#   cmake -DROOT=<source dir> -DVERSION=<project version> -P cmake/check_version.cmake
# Fails, naming each place, when the first entry of packaging/changelog,
# the title line of either manual page, a banner or usage line shown in
# the README or a manual page ("KALDOFEN.EXE Version V", "Version: V"), or
# a package's name there or in docs/packaging.md and docs/testing.md
# ("kaldofen_V_amd64.deb", "kaldofen-V-web.html", ...) names another.
# docs/benchmarks.md is left out: its figures are runs of the version that
# made them.
set(wrong)
file(STRINGS ${ROOT}/packaging/changelog top LIMIT_COUNT 1)
string(REPLACE ";" "," top "${top}")
if(NOT top MATCHES "^kaldofen \\(${VERSION}\\) ")
  list(APPEND wrong "packaging/changelog: ${top}")
endif()
foreach(page kaldofen.1 kaldofen-preview.1)
  file(STRINGS ${ROOT}/${page} title REGEX "^\\.TH " LIMIT_COUNT 1)
  if(NOT title MATCHES "\"kaldofen ${VERSION}\"")
    list(APPEND wrong "${page}: ${title}")
  endif()
endforeach()
foreach(doc README.md kaldofen.1 kaldofen-preview.1 docs/packaging.md docs/testing.md)
  file(READ ${ROOT}/${doc} text)
  # roff writes the hyphens of a name as \-.
  string(REPLACE "\\-" "-" text "${text}")
  string(REGEX MATCHALL "Version:? [0-9][0-9.]*[0-9]|kaldofen[-_][0-9][0-9.]*[0-9][-_]" named "${text}")
  foreach(name ${named})
    string(REGEX REPLACE "^[^0-9]*([0-9][0-9.]*[0-9]).*$" "\\1" v "${name}")
    if(NOT v STREQUAL VERSION)
      list(APPEND wrong "${doc}: ${name}")
    endif()
  endforeach()
endforeach()
if(wrong)
  list(REMOVE_DUPLICATES wrong)
  list(JOIN wrong "\n  " places)
  message(FATAL_ERROR "not version ${VERSION}:\n  ${places}")
endif()
message(STATUS "version ${VERSION}: every document names it")
