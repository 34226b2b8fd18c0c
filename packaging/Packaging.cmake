# Packages made by cpack: a .deb on Debian and Ubuntu, a .zip for Windows.
# Name and version come from the project.
set(CPACK_PACKAGE_NAME cuepick)
set(CPACK_PACKAGE_VENDOR "the cuepick developers")
set(CPACK_PACKAGE_CONTACT "cuepick developers <cuepick@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set the music of five front-end screens in a game's ROM image")
# One paragraph; Debian shows the lines as they are, so they stay short.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "cuepick is an interactive terminal tool that changes which music track\n"
  "plays on five front-end screens of a game: two variants of the gas\n"
  "station screen, the title screen, the file select/setup screen and the\n"
  "character naming interface. It overwrites one byte per screen, in place,\n"
  "at a fixed offset inside the ROM image, and reads or changes nothing else\n"
  "in the file.")
# Installed programs carry no symbols, as Debian expects.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # cuepick-<version>-win64.zip: one folder with cuepick.exe, README.txt and LICENSE.txt.
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The C++ runtime the binary links against, as dpkg-shlibdeps finds it.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
