/*
 * Closes the kernel handle an object owns when that object is destroyed or takes over another's
 * handle by move assignment.
 */
#include "platform/windows/handle.hpp"

namespace cuepick {

Handle& Handle::operator=(Handle&& other) noexcept {
  if (this != &other) {
    if (valid()) {
      CloseHandle(handle_);
    }
    handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
  }
  return *this;
}

Handle::~Handle() {
  if (valid()) {
    CloseHandle(handle_);
  }
}

}  // namespace cuepick
