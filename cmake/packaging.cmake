# SPDX-License-Identifier: MIT
# Packages made by CPack from the install rules, each with both programs
# (kaldofen and kaldofen-preview): a Debian package of the native build, a
# tarball of a static Linux build, a zip of the Windows build.
# `cpack -G DEB|TGZ|ZIP` in a build directory picks one; without -G a
# Windows build makes the zip, a cross build the tarball and a native
# Linux build the Debian package. tools/release.sh makes all of them.
#
# The install rules stay those of `cmake --install`; what differs between
# the packages (the compressed manual pages and the Debian documents, the
# flat archive with the licence and the read-me, the manual pages rendered
# as text for Windows) is done to CPack's staging directory by
# packaging/stage.cmake, after the install and before the archive is
# written.

set(kaldofen_packaging ${CMAKE_CURRENT_LIST_DIR}/../packaging)
get_filename_component(kaldofen_packaging ${kaldofen_packaging} ABSOLUTE)

# The version is project()'s; the texts that carry it too must agree, or a
# release would ship a page or a changelog of another version.
file(STRINGS ${kaldofen_packaging}/changelog kaldofen_changelog_head LIMIT_COUNT 1)
if(NOT kaldofen_changelog_head MATCHES "^kaldofen \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with an entry for ${PROJECT_VERSION}: "
    "'${kaldofen_changelog_head}'")
endif()
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/kaldofen.1 kaldofen_manual_head REGEX "^\\.TH " LIMIT_COUNT 1)
if(NOT kaldofen_manual_head MATCHES "\"kaldofen ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "kaldofen.1 is not the page of version ${PROJECT_VERSION}: '${kaldofen_manual_head}'")
endif()

set(CPACK_PACKAGE_NAME kaldofen)
set(CPACK_PACKAGE_VENDOR "The kaldofen authors")
set(CPACK_PACKAGE_CONTACT "The kaldofen authors <kaldofen@example.org>"
  CACHE STRING "Maintainer of the packages, 'Name <address>'")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rescale the 3D object in a binary model file, in place")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${kaldofen_packaging}/description.txt)
# The Debian package's Description read here as it is: cpack's own reading
# of the file above escapes it as XML, and an apostrophe would reach
# `dpkg -s` as &apos;.
file(READ ${CPACK_PACKAGE_DESCRIPTION_FILE} CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${kaldofen_packaging}/stage.cmake)
# What the staging script needs, handed on through CPackConfig.cmake.
set(CPACK_KALDOFEN_PACKAGING_DIR ${kaldofen_packaging})
set(CPACK_KALDOFEN_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_KALDOFEN_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_KALDOFEN_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_KALDOFEN_EXECUTABLE_SUFFIX ${CMAKE_EXECUTABLE_SUFFIX})
set(CPACK_KALDOFEN_STRIP ${CMAKE_STRIP})
if(WIN32)
  # The zip's MANUAL.TXT and MANUAL-PREVIEW.TXT are rendered from the
  # manual pages (Debian: groff-base, and bsdextrautils for col). Only
  # packing needs them: a build without them configures and tests, and its
  # cpack says what is missing.
  find_program(KALDOFEN_GROFF groff)
  find_program(KALDOFEN_COL col)
  set(CPACK_KALDOFEN_GROFF ${KALDOFEN_GROFF})
  set(CPACK_KALDOFEN_COL ${KALDOFEN_COL})
  # The page that the zip carries beside the programs, made by a WASI
  # build (cmake/page.cmake), which this build cannot make itself:
  # tools/release.sh builds it first and names it here. Without it the
  # zip has the programs and their texts alone.
  set(KALDOFEN_WEB_PAGE "" CACHE FILEPATH
    "kaldofen-${PROJECT_VERSION}-web.html of a WASI build, for the zip to carry")
  if(KALDOFEN_WEB_PAGE AND NOT KALDOFEN_WEB_PAGE MATCHES "/kaldofen-${PROJECT_VERSION}-web\\.html$")
    message(FATAL_ERROR "KALDOFEN_WEB_PAGE names '${KALDOFEN_WEB_PAGE}', not the page of version "
      "${PROJECT_VERSION}, kaldofen-${PROJECT_VERSION}-web.html")
  endif()
  set(CPACK_KALDOFEN_WEB_PAGE ${KALDOFEN_WEB_PAGE})
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
elseif(CMAKE_CROSSCOMPILING)
  set(CPACK_GENERATOR TGZ)
else()
  set(CPACK_GENERATOR DEB)
endif()
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" kaldofen_platform)
set(CPACK_PACKAGE_FILE_NAME kaldofen-${PROJECT_VERSION}-${kaldofen_platform})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

# Debian: a native package, kaldofen_VERSION_ARCH.deb, under /usr.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
