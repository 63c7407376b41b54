# The installed layout and the Debian package.
#   bin/tarvelo-cli, bin/tarvelo-unsfx, bin/tarvelo -> ../lib/tarvelo/tarvelo
#   lib/tarvelo/tarvelo, lib/tarvelo/ResHacker.exe (the carried editor's bytes)
# The window finds the editor beside its resolved path, so nothing has to be
# unpacked into a folder users cannot write.
include(GNUInstallDirs)
set(TARVELO_PRIVATE_DIR lib/tarvelo)
set(dist ${CMAKE_SOURCE_DIR}/dist)
set(gen ${CMAKE_BINARY_DIR}/dist)

install(TARGETS tarvelo-cli tarvelo-unsfx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The payload itself, so the installed file and the carried one are the same bytes.
install(PROGRAMS ${CMAKE_BINARY_DIR}/bin/tarvelo-rsrc DESTINATION ${TARVELO_PRIVATE_DIR} RENAME ResHacker.exe)

# Manual pages and the changelog: versioned here, compressed as Debian wants them.
find_program(TARVELO_GZIP gzip REQUIRED)
# tarvelo-installer(7): the command line of the installers it writes.
set(pages tarvelo-cli.1 tarvelo-unsfx.1 tarvelo-installer.7)
if(TARGET tarvelo)
  list(APPEND pages tarvelo.1)
endif()
set(VERSION ${PROJECT_VERSION})
# Who builds the package maintains it: Debian's DEBFULLNAME and DEBEMAIL, as
# dch takes them. Without them the address is one under the reserved
# .invalid domain, which says plainly that there is none to write to.
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(maintainer_name "$ENV{DEBFULLNAME}")
  if(maintainer_name STREQUAL "")
    set(maintainer_name "Tarvelo package builder")
  endif()
  set(maintainer_default "${maintainer_name} <$ENV{DEBEMAIL}>")
else()
  set(maintainer_default "Tarvelo local build <nobody@tarvelo.invalid>")
endif()
set(TARVELO_PACKAGE_MAINTAINER "${maintainer_default}" CACHE STRING "The package's Maintainer field: \"Name <address>\"")
foreach(page ${pages})
  string(REGEX REPLACE ".*\\." "" section ${page})
  configure_file(${dist}/man/${page} ${gen}/${page} @ONLY)
  execute_process(COMMAND ${TARVELO_GZIP} -9nf ${gen}/${page} COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${gen}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
configure_file(${dist}/changelog ${gen}/changelog @ONLY)
execute_process(COMMAND ${TARVELO_GZIP} -9nf ${gen}/changelog COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${gen}/changelog.gz ${dist}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvelo)
install(FILES ${dist}/completion/tarvelo-cli ${dist}/completion/tarvelo-unsfx
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

if(TARGET tarvelo)
  install(TARGETS tarvelo RUNTIME DESTINATION ${TARVELO_PRIVATE_DIR})
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tarvelo\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(REMOVE \"\${link}\")
    message(STATUS \"Installing: \${link}\")
    file(CREATE_LINK ../${TARVELO_PRIVATE_DIR}/tarvelo \"\${link}\" SYMBOLIC)")
  install(FILES ${CMAKE_SOURCE_DIR}/ui/org.tarvelo.tarvelo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The project file's type, so that a file manager opens *.tarvelo.json with the window.
  install(FILES ${dist}/tarvelo-project.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  configure_file(${dist}/org.tarvelo.tarvelo.metainfo.xml ${gen}/org.tarvelo.tarvelo.metainfo.xml @ONLY)
  install(FILES ${gen}/org.tarvelo.tarvelo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${CMAKE_SOURCE_DIR}/ui/icons/tarvelo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/ui/icons/tarvelo-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tarvelo.png)
  endforeach()
endif()

# cpack -G DEB: tarvelo_<version>_amd64.deb
set(CPACK_PACKAGE_NAME tarvelo)
set(CPACK_PACKAGE_VENDOR "Tarvelo developers")
set(CPACK_PACKAGE_CONTACT "${TARVELO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Windows self-extracting installers from 7z archives")
# One string: a list would join its pieces with ";" and a REPLACE of those
# would eat the description's own.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Tarvelo writes a Windows installer from a 7z archive: its own self-extracting\n"
  "module, a configuration block and the archive, back to back. The window\n"
  "(tarvelo) holds the extraction folder, the texts of the installer's dialogs,\n"
  "the programs to run afterwards, shortcuts and an icon; tarvelo-cli makes the\n"
  "same request from scripts, and tarvelo-unsfx extracts an installer natively.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window is in Chinese: without a Chinese font every label is a box, so
# one is a dependency (fonts-wqy-zenhei is the third choice as setup.sh uses
# it). Qt's own dialogs take their Chinese from qt6-translations-l10n; wine
# runs the finish dialog's test; osslsigncode signs and openssl checks the
# certificate first (tarvelo-cli --sign-pkcs12).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, wine64, 7zip, osslsigncode, openssl")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
