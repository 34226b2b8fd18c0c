# libvterm, the terminal emulator that the tests read a screen from
# (emulated_terminal.hpp), as the target `cuepick_emulated_terminal`, made
# only where it is there for the target. A native build needs it. A cross
# build looks for none, since pkg-config would answer with the build
# machine's: it goes without the tests that read a screen.
if(NOT TARGET cuepick_emulated_terminal AND NOT CMAKE_CROSSCOMPILING)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET GLOBAL vterm)
  add_library(cuepick_emulated_terminal INTERFACE)
  target_include_directories(cuepick_emulated_terminal INTERFACE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(cuepick_emulated_terminal INTERFACE PkgConfig::VTERM)
endif()
