# SPDX-License-Identifier: MIT
# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on its staging directory, after the
# install rules have put the two programs, kaldofen and kaldofen-preview,
# and their manual pages there and before the package is written from it.
# Makes each kind of package what its users expect:
#   DEB  /usr/bin, the manual pages gzipped, the copyright and the
#        changelog in /usr/share/doc/kaldofen, as Debian's policy asks, and
#        the sample model in its examples/;
#   TGZ  one flat folder: the programs, their manual pages, LICENSE,
#        README (README-linux.txt), the sample cube.bin;
#   ZIP  one flat folder: KALDOFEN.EXE and KALDOFEN-PREVIEW.EXE, their
#        manual pages as plain text (MANUAL.TXT and MANUAL-PREVIEW.TXT),
#        LICENSE.TXT, README.TXT (README-windows.txt) and the sample
#        CUBE.BIN, the texts with CR LF line ends for Windows' editors; and the page, kaldofen-VERSION-web.html, where
#        the build was given one (KALDOFEN_WEB_PAGE), byte for byte and
#        under the name it has beside the packages, which SHA256SUMS gives.

set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
set(data ${CPACK_KALDOFEN_PACKAGING_DIR})

# gzip -9n: the best compression and no name or time stamp in the header,
# so that the same text gives the same bytes (what lintian checks).
function(gzip_file file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9nf ${file} failed: ${status}")
  endif()
endfunction()

function(write_text to content line_end)
  if(line_end STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" content "${content}")
  endif()
  file(WRITE ${to} "${content}")
  file(CHMOD ${to} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

function(put_text from to line_end)
  file(READ ${from} content)
  write_text(${to} "${content}" ${line_end})
endfunction()

# A read-me names the files beside it as they are, the version in them
# (@VERSION@ in the text) included.
function(put_readme from to line_end)
  file(READ ${from} content)
  set(VERSION ${CPACK_PACKAGE_VERSION})
  string(CONFIGURE "${content}" content @ONLY)
  write_text(${to} "${content}" ${line_end})
endfunction()

# The manual page as a terminal shows it, in plain ASCII: read as UTF-8,
# its tables laid out by tbl (-t), groff's ascii device with grotty's
# overstrikes (-c) instead of escape sequences for bold and underline, the
# overstrikes then taken out by col -b (-x: spaces, not tabs). Any diagnostic of groff's fails the package: it would mean
# text missing or misplaced in what Windows users get as the reference.
function(render_manual from to)
  if(NOT CPACK_KALDOFEN_GROFF OR NOT CPACK_KALDOFEN_COL)
    message(FATAL_ERROR "the zip's MANUAL.TXT is rendered by groff and col: install groff-base "
      "and bsdextrautils, then configure again")
  endif()
  execute_process(
    COMMAND ${CPACK_KALDOFEN_GROFF} -Kutf-8 -t -man -Tascii -P-c ${from}
    COMMAND ${CPACK_KALDOFEN_COL} -bx
    OUTPUT_VARIABLE text ERROR_VARIABLE diagnostics RESULTS_VARIABLE statuses)
  if(NOT statuses STREQUAL "0;0" OR NOT diagnostics STREQUAL "" OR text STREQUAL "")
    message(FATAL_ERROR "rendering ${from} failed (statuses ${statuses}):\n${diagnostics}")
  endif()
  write_text(${to} "${text}" CRLF)
endfunction()

# CPack's strip leaves the compiler's .comment and the .note section, which
# say nothing to the program's users (dh_strip removes them too).
function(strip_notes file)
  execute_process(COMMAND ${CPACK_KALDOFEN_STRIP} --remove-section=.comment --remove-section=.note ${file}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CPACK_KALDOFEN_STRIP} on ${file} failed: ${status}")
  endif()
endfunction()

# The sample model, examples/cube.bin, the one every package carries to
# try the programs on, byte for byte.
function(put_sample to)
  get_filename_component(folder ${to} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${CPACK_KALDOFEN_SOURCE_DIR}/examples/cube.bin ${to})
  file(CHMOD ${to} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

function(require file)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "the install rules put no ${file}")
  endif()
endfunction()

# Each program, and the names it has in the zip: the name it goes by in
# capitals, as Windows users see their programs, and its manual page as
# MANUAL.TXT (kaldofen's, the one the README names) or MANUAL-NAME.TXT,
# which sort together.
set(programs kaldofen kaldofen-preview)
set(zip_name_kaldofen KALDOFEN.EXE)
set(zip_manual_kaldofen MANUAL.TXT)
set(zip_name_kaldofen-preview KALDOFEN-PREVIEW.EXE)
set(zip_manual_kaldofen-preview MANUAL-PREVIEW.TXT)

set(prefix ${root})
if(CPACK_GENERATOR STREQUAL "DEB")
  # The staging directory is the system's root; the install prefix is /usr.
  set(prefix ${root}${CPACK_PACKAGING_INSTALL_PREFIX})
endif()
set(bindir ${prefix}/${CPACK_KALDOFEN_BINDIR})
set(man1 ${prefix}/${CPACK_KALDOFEN_MANDIR}/man1)
string(REGEX REPLACE "/.*" "" mandir_top ${CPACK_KALDOFEN_MANDIR})
foreach(name ${programs})
  require(${bindir}/${name}${CPACK_KALDOFEN_EXECUTABLE_SUFFIX})
  require(${man1}/${name}.1)
endforeach()

if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(name ${programs})
    strip_notes(${bindir}/${name})
    gzip_file(${man1}/${name}.1)
  endforeach()
  set(doc ${prefix}/share/doc/kaldofen)
  file(MAKE_DIRECTORY ${doc})
  put_text(${data}/copyright ${doc}/copyright LF)
  # A native package's changelog is changelog.gz (no changelog.Debian.gz).
  put_text(${data}/changelog ${doc}/changelog LF)
  gzip_file(${doc}/changelog)
  put_sample(${doc}/examples/cube.bin)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  foreach(name ${programs})
    strip_notes(${bindir}/${name})
    file(RENAME ${bindir}/${name} ${root}/${name})
    file(RENAME ${man1}/${name}.1 ${root}/${name}.1)
  endforeach()
  file(REMOVE_RECURSE ${root}/${CPACK_KALDOFEN_BINDIR} ${root}/${mandir_top})
  put_text(${CPACK_KALDOFEN_SOURCE_DIR}/LICENSE ${root}/LICENSE LF)
  put_readme(${data}/README-linux.txt ${root}/README LF)
  put_sample(${root}/cube.bin)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  foreach(name ${programs})
    file(RENAME ${bindir}/${name}${CPACK_KALDOFEN_EXECUTABLE_SUFFIX} ${root}/${zip_name_${name}})
    render_manual(${man1}/${name}.1 ${root}/${zip_manual_${name}})
  endforeach()
  file(REMOVE_RECURSE ${root}/${CPACK_KALDOFEN_BINDIR} ${root}/${mandir_top})
  put_text(${CPACK_KALDOFEN_SOURCE_DIR}/LICENSE ${root}/LICENSE.TXT CRLF)
  put_readme(${data}/README-windows.txt ${root}/README.TXT CRLF)
  put_sample(${root}/CUBE.BIN)
  if(CPACK_KALDOFEN_WEB_PAGE)
    if(NOT EXISTS ${CPACK_KALDOFEN_WEB_PAGE})
      message(FATAL_ERROR "the page for the zip, ${CPACK_KALDOFEN_WEB_PAGE}, is not there (KALDOFEN_WEB_PAGE)")
    endif()
    get_filename_component(page_name ${CPACK_KALDOFEN_WEB_PAGE} NAME)
    file(COPY_FILE ${CPACK_KALDOFEN_WEB_PAGE} ${root}/${page_name})
    file(CHMOD ${root}/${page_name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
else()
  message(FATAL_ERROR "kaldofen has no package layout for CPack's ${CPACK_GENERATOR} generator")
endif()
