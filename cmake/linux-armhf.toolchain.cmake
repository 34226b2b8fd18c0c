# Cross-compiles for 32-bit ARM with hardware floating point (armhf: 32-bit
# Raspberry Pi OS) with Debian's g++-arm-linux-gnueabihf. Programs built here run
# on this machine under qemu-user (package qemu-user), which is how the tests
# run them.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(cross_prefix arm-linux-gnueabihf)
set(cross_emulator qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
