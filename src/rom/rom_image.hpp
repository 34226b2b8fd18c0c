#pragma once

// The ROM image file: opened as it is, changed one durable byte at a time.
// Each platform implements it in src/platform/PLATFORM/rom_image.cpp, which
// CMake picks. A failed write carries the system's own error code: the
// dialogue tells the user the same text whatever it is, but tests can see it.

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

namespace cuepick {

class RomImage {
 public:
  virtual ~RomImage() = default;

  // Writes `value` at the absolute `offset` and has the operating system put
  // it on the storage device before returning. No error when the byte is on
  // the storage; otherwise the byte may not be in the file or not yet on the
  // storage. Never writes anywhere else.
  virtual std::error_code writeByte(std::uint32_t offset, std::uint8_t value) = 0;
};

// Opens an existing file for binary update without creating, truncating or
// locking it; no image when it cannot be opened for writing.
std::unique_ptr<RomImage> openRomImage(const std::string& path);

}  // namespace cuepick
