# Cross-compiles for macOS on Apple silicon (arm64), macOS 11 or later, with
# zig (see macos-zig.cmake). zig's linker signs the program ad hoc, as Apple
# silicon requires of every program it runs.
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(zig_target aarch64-macos.11.0)
include(${CMAKE_CURRENT_LIST_DIR}/macos-zig.cmake)
