# Cross-compiles for 64-bit ARM (arm64: Raspberry Pi OS 64-bit and other
# aarch64 Linux) with Debian's g++-aarch64-linux-gnu. Programs built here run
# on this machine under qemu-user (package qemu-user), which is how the tests
# run them.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(cross_prefix aarch64-linux-gnu)
set(cross_emulator qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
