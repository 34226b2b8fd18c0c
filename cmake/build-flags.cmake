# The flag sets a build can be made with, each written once and each turned
# on by a cache option, so that a preset takes a set by inheriting the hidden
# preset that sets its option (CMakePresets.json). Every set is appended to
# CMAKE_CXX_FLAGS and the linker flags of this directory, and so reaches
# every target and the GoogleTest build below it, as flags set on the
# command line would.

option(CUEPICK_HARDENED
       "Stack protector, _FORTIFY_SOURCE=2, format checks and, for ELF, full RELRO" OFF)
set(CUEPICK_LINKING "" CACHE STRING
    "How the program is linked: static, static-pie, or empty for the platform's default")
set_property(CACHE CUEPICK_LINKING PROPERTY STRINGS "" static static-pie)
option(CUEPICK_MAP_SOURCE_PATHS
       "Leave the source folder's path out of the objects, so that any folder gives the same bytes"
       OFF)
option(CUEPICK_SANITIZE
       "AddressSanitizer and UndefinedBehaviorSanitizer, stopping at the first finding" OFF)

if(CUEPICK_MAP_SOURCE_PATHS)
  string(APPEND CMAKE_CXX_FLAGS " -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
endif()

if(CUEPICK_LINKING STREQUAL "static")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -static")
elseif(CUEPICK_LINKING STREQUAL "static-pie")
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -static-pie")
elseif(NOT CUEPICK_LINKING STREQUAL "")
  message(FATAL_ERROR "CUEPICK_LINKING is \"${CUEPICK_LINKING}\": static, static-pie or empty")
endif()

if(CUEPICK_HARDENED)
  string(APPEND CMAKE_CXX_FLAGS
         " -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat -Werror=format-security")
  if(WIN32)
    # mingw-w64 takes the stack protector's and the fortified functions'
    # checks from libssp, which the driver links only when it sees the flag.
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -fstack-protector-strong")
  elseif(NOT APPLE)
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,-z,relro,-z,now")
  endif()
endif()

if(CUEPICK_SANITIZE)
  string(APPEND CMAKE_CXX_FLAGS
         " -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -fsanitize=address,undefined")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " -fsanitize=address,undefined")
  # The fuzz targets' coverage, over everything they link.
  if(CUEPICK_FUZZ)
    string(APPEND CMAKE_CXX_FLAGS " -fsanitize=fuzzer-no-link")
  endif()
endif()

foreach(flags IN ITEMS CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS CMAKE_SHARED_LINKER_FLAGS)
  string(STRIP "${${flags}}" ${flags})
endforeach()
