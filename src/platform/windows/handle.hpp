/*
 * Passes ownership of a handle by move alone, leaving the source at INVALID_HANDLE_VALUE so that
 * its destructor closes nothing.
 */
#pragma once

// A Windows kernel handle owned by one object.

#include <utility>

#include "platform/windows/windows_api.hpp"

namespace cuepick {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle();

  HANDLE get() const { return handle_; }
  // CreateFileW reports failure as INVALID_HANDLE_VALUE and CreateThread as null, so both count as
  // no handle.
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace cuepick
