# Cross-compiles for macOS on Intel processors (x86_64), macOS 11 or later,
# with zig (see macos-zig.cmake).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(zig_target x86_64-macos.11.0)
include(${CMAKE_CURRENT_LIST_DIR}/macos-zig.cmake)
