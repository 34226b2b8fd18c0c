# Cross-compiles for 64-bit ARM (arm64: Raspberry Pi OS 64-bit and other
# aarch64 Linux) with Debian's g++-aarch64-linux-gnu. Programs built here run
# on this machine under qemu-user (package qemu-user), which is how the tests
# run them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(cross_prefix aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${cross_prefix}-gcc)
set(CMAKE_CXX_COMPILER ${cross_prefix}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${cross_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A static program runs under the emulator as it is; a dynamic one finds
# its C library and C++ runtime in the cross compiler's folder.
find_program(CUEPICK_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(CUEPICK_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CUEPICK_QEMU} -L /usr/${cross_prefix})
endif()
