#pragma once

#include <cstddef>

namespace cuepick {

// How many times the test program has called operator new so far: the
// unit tests' operator new counts each call.
std::size_t allocationCount();

}  // namespace cuepick
