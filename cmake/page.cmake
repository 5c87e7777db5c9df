# SPDX-License-Identifier: MIT
# The page, kaldofen-VERSION-web.html: one self-contained file with
# kaldofen and kaldofen-preview as WebAssembly, made by a WASI build from
# its own two modules (web/build_page.mjs, on node, with nothing fetched),
# and its test in headless chromium against the native build's program.
# Included by the top CMakeLists.txt; a build for another system makes no
# page.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "WASI")
  return()
endif()

# node makes the page (the top CMakeLists.txt looks for it, and requires
# it where the tests are asked for); a WASI build without it makes the
# modules alone.
if(NOT KALDOFEN_NODE)
  message(STATUS "node not found: building the WASI modules without the page")
  return()
endif()
set(kaldofen_page ${PROJECT_BINARY_DIR}/kaldofen-${PROJECT_VERSION}-web.html)
set(kaldofen_page_sources
  ${PROJECT_SOURCE_DIR}/web/build_page.mjs
  ${PROJECT_SOURCE_DIR}/web/page.html
  ${PROJECT_SOURCE_DIR}/web/page.js
  ${PROJECT_SOURCE_DIR}/web/style.css
  ${PROJECT_SOURCE_DIR}/web/wasi.js
  ${PROJECT_SOURCE_DIR}/web/worker.js)
add_custom_command(OUTPUT ${kaldofen_page}
  COMMAND ${KALDOFEN_NODE} ${PROJECT_SOURCE_DIR}/web/build_page.mjs --version ${PROJECT_VERSION}
    --kaldofen $<TARGET_FILE:kaldofen> --preview $<TARGET_FILE:kaldofen-preview> -o ${kaldofen_page}
  DEPENDS kaldofen kaldofen-preview ${kaldofen_page_sources}
  COMMENT "The page, kaldofen-${PROJECT_VERSION}-web.html")
add_custom_target(kaldofen_page ALL DEPENDS ${kaldofen_page})

# The test drives the chromium on the PATH with playwright-core from web/
# (npm ci --prefix web), and takes its expected values from the native
# programs and the fixture's model writer of the native build beside this
# one. Where any of these is missing it fails, saying what to install.
if(KALDOFEN_TESTS STREQUAL "OFF")
  return()
endif()
set(KALDOFEN_PAGE_NATIVE_BUILD "${CMAKE_BINARY_DIR}/native" CACHE PATH
  "The native build whose kaldofen, kaldofen-preview and kaldofen_model the page test compares the page with")
if(TARGET kaldofen_native_tests)
  # The native build of the WASI tests (tests/wasi.cmake) builds its
  # test program; the page's expected values need these three of it too.
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    # make's jobs shared with the native build
    set(kaldofen_page_native_build $(MAKE) -C ${KALDOFEN_PAGE_NATIVE_BUILD} kaldofen kaldofen-preview kaldofen_model)
  else()
    set(kaldofen_page_native_build
      ${CMAKE_COMMAND} --build ${KALDOFEN_PAGE_NATIVE_BUILD} --target kaldofen kaldofen-preview kaldofen_model)
  endif()
  add_custom_target(kaldofen_page_native ALL
    COMMAND ${kaldofen_page_native_build}
    COMMENT "The native kaldofen, kaldofen-preview and kaldofen_model, for the page's test")
  add_dependencies(kaldofen_page_native kaldofen_native_tests)
endif()
add_test(NAME page
  COMMAND ${KALDOFEN_NODE} ${PROJECT_SOURCE_DIR}/tests/page_test.mjs --page ${kaldofen_page}
    --kaldofen ${KALDOFEN_PAGE_NATIVE_BUILD}/kaldofen --preview ${KALDOFEN_PAGE_NATIVE_BUILD}/kaldofen-preview --model ${KALDOFEN_PAGE_NATIVE_BUILD}/tests/kaldofen_model
    --out ${PROJECT_BINARY_DIR})
set_tests_properties(page PROPERTIES TIMEOUT 600 LABELS page)
