# What is installed and how it is packaged: the program, its manual and its examples as a Debian
# package, or the program with a Windows guide as a zip that works as unpacked.
include(GNUInstallDirs)
# The page holds the display codes @PAUSE@ and @CLS@, which configure_file would take for
# variables: only the version is put in.
file(READ docs/quorlen.1.in manual_page)
string(REPLACE "%VERSION%" "${PROJECT_VERSION}" manual_page "${manual_page}")
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/quorlen.1 CONTENT "${manual_page}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/quorlen.1.in)
find_program(GZIP gzip REQUIRED)
# Compressed as Debian's policy asks: the most, and without a time stamp.
set(source_of_quorlen.1 ${CMAKE_CURRENT_BINARY_DIR}/quorlen.1)
set(source_of_changelog ${CMAKE_CURRENT_SOURCE_DIR}/docs/debian/changelog)
set(source_of_README.md ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
foreach(page quorlen.1 changelog README.md)
  set(source ${source_of_${page}})
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz
                     COMMAND ${GZIP} -9nc ${source} > ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz
                     DEPENDS ${source} VERBATIM)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/quorlen.1.gz
                                              ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
                                              ${CMAKE_CURRENT_BINARY_DIR}/README.md.gz)
set(CPACK_PACKAGE_NAME quorlen)
set(CPACK_PACKAGE_VENDOR "Quorlen developers")
# Whoever builds packages to pass on names themselves here, as a distribution's maintainer does.
set(QUORLEN_MAINTAINER "Quorlen developers <quorlen@example.org>"
    CACHE STRING "The maintainer that the Debian package names, as Name <address>")
set(CPACK_PACKAGE_CONTACT "${QUORLEN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "statistics bulletins (MONO and ANSI) from a BBS caller log")
set(CPACK_PACKAGE_DESCRIPTION "Quorlen reads the caller log of a bulletin-board system once and writes two
statistics bulletins that the board shows its callers: a plain code-page-437
one with box-drawn frames, and an ANSI-colour one. It counts calls by connect
rate, node and graphics mode, calls by hour of the day, and events such as
dropped carriers, new users, downloads, uploads, messages and doors. Run it
from the board's nightly event.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  # The zip holds everything side by side and works as unpacked: the program, a Windows guide with
  # CR LF line ends, and the example quorlen.cfg and caller log, the same as on every system.
  foreach(text README.TXT)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/windows/${text}
                       COMMAND ${CMAKE_COMMAND} -E make_directory windows
                       COMMAND sh -c "sed 's/$/\r/' ${CMAKE_CURRENT_SOURCE_DIR}/docs/windows/${text} > windows/${text}"
                       DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/windows/${text}
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} VERBATIM)
    list(APPEND windows_texts ${CMAKE_CURRENT_BINARY_DIR}/windows/${text})
  endforeach()
  add_custom_target(windows_texts ALL DEPENDS ${windows_texts})
  install(TARGETS quorlen RUNTIME DESTINATION .)
  install(FILES ${windows_texts} examples/quorlen.cfg examples/CALLER.LOG DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quorlen-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  install(TARGETS quorlen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quorlen.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES docs/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
                ${CMAKE_CURRENT_BINARY_DIR}/README.md.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorlen)
  install(FILES examples/quorlen.cfg examples/CALLER.LOG examples/quorlen.logrotate
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorlen/examples)
  # The nightly service and its timer, which nothing enables: the sysop fills in the board's user
  # and folders first. Their program is /usr/bin/quorlen, the package's; make install puts in its
  # own prefix.
  install(FILES docs/systemd/quorlen.service docs/systemd/quorlen.timer
          DESTINATION lib/systemd/system)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  if(QUORLEN_DEB_ARCHITECTURE)
    # The cross libraries are not in dpkg's database; a static program needs none of them.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUORLEN_DEB_ARCHITECTURE})
  endif()
  if(QUORLEN_STATIC OR QUORLEN_STATIC_PIE)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    # Lintian takes a position-independent static program for a shared library.
    if(QUORLEN_STATIC)
      set(overrides docs/debian/static.lintian-overrides)
    else()
      set(overrides docs/debian/static-pie.lintian-overrides)
    endif()
    install(FILES ${overrides} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quorlen)
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()
include(CPack)
