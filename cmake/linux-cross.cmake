# What the Linux cross toolchain files share. Each sets CMAKE_SYSTEM_PROCESSOR,
# `cross_prefix` (the Debian cross compiler's triple) and `cross_emulator`
# (the qemu-user program that runs its programs here) before including this.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${cross_prefix}-gcc)
set(CMAKE_CXX_COMPILER ${cross_prefix}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${cross_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A static program runs under the emulator as it is; a dynamic one finds
# its C library and C++ runtime in the cross compiler's folder.
find_program(CUEPICK_QEMU NAMES ${cross_emulator} ${cross_emulator}-static)
if(CUEPICK_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CUEPICK_QEMU} -L /usr/${cross_prefix})
endif()
