#pragma once

// <windows.h> as every file of the program includes it, and the length its
// calls take.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <limits>

namespace cuepick {

// A length as a read or write call takes it, at most what a DWORD holds: a
// longer text or buffer is done in more than one call.
inline DWORD shortLength(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
}

}  // namespace cuepick
