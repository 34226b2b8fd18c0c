// The unit tests' operator new: the global one, counting each call. A file
// of its own, so that no call of it is inlined where the compiler then sees
// malloc's memory given to operator delete.

#include "console/counted_allocations.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t /*size*/) noexcept {
  std::free(p);
}

namespace cuepick {

std::size_t allocationCount() {
  return allocations.load(std::memory_order_relaxed);
}

}  // namespace cuepick
