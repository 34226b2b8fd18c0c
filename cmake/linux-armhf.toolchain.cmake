# Cross-compiles for 32-bit ARM with hardware floating point (armhf: 32-bit
# Raspberry Pi OS) with Debian's g++-arm-linux-gnueabihf. Programs built here run
# on this machine under qemu-user (package qemu-user), which is how the tests
# run them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)

set(cross_prefix arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${cross_prefix}-gcc)
set(CMAKE_CXX_COMPILER ${cross_prefix}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${cross_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A static program runs under the emulator as it is; a dynamic one finds
# its C library and C++ runtime in the cross compiler's folder.
find_program(CUEPICK_QEMU NAMES qemu-arm qemu-arm-static)
if(CUEPICK_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CUEPICK_QEMU} -L /usr/${cross_prefix})
endif()
