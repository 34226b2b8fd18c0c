#include <optional>
#include <string>
#include <utility>

#include "platform/windows/handle.hpp"
#include "platform/windows/text_conversion.hpp"
#include "platform/windows/windows_api.hpp"
#include "rom/rom_image.hpp"

namespace cuepick {
namespace {

// Shared for reading, writing and deleting, so that an emulator or editor
// holding the ROM image keeps working and another program may rename,
// replace or delete it, as on POSIX.
constexpr DWORD kRomSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::error_code lastError() {
  return {static_cast<int>(GetLastError()), std::system_category()};
}

class WindowsRomImage final : public RomImage {
 public:
  explicit WindowsRomImage(Handle file) : file_(std::move(file)) {}
  std::error_code writeByte(std::uint32_t offset, std::uint8_t value) override;

 private:
  Handle file_;
};

std::error_code WindowsRomImage::writeByte(std::uint32_t offset, std::uint8_t value) {
  // Write access for this one patch, taken from the handle held open so that
  // it reaches the same file even after a rename; another program holding the
  // file without sharing writes makes this fail like any failed write.
  const Handle writable(ReOpenFile(file_.get(), GENERIC_WRITE, kRomSharing, 0));
  if (!writable.valid()) {
    return lastError();
  }
  // A positioned write: the offset travels with the request, so no earlier
  // file position can send the byte elsewhere, and nothing is buffered in the
  // process once it returns.
  OVERLAPPED at{};
  at.Offset = offset;
  at.OffsetHigh = 0;
  DWORD written = 0;
  if (WriteFile(writable.get(), &value, 1, &written, &at) == FALSE) {
    return lastError();
  }
  if (written != 1) {
    return std::make_error_code(std::errc::io_error);
  }
  // On the storage before the menu comes back, so that switching off right
  // after a patch cannot lose it. A device given as the image (NUL, say)
  // holds nothing to flush and may refuse; only a file on a disk counts.
  if (FlushFileBuffers(writable.get()) == FALSE) {
    const std::error_code flushError = lastError();
    if (GetFileType(writable.get()) == FILE_TYPE_DISK) {
      return flushError;
    }
  }
  return {};
}

}  // namespace

OpenedRomImage openRomImage(const std::string& path) {
  const std::optional<std::wstring> widePath = wideFromUtf8(path);
  if (!widePath) {
    return {nullptr, {ERROR_NO_UNICODE_TRANSLATION, std::system_category()}};
  }
  if (widePath->empty()) {
    return {nullptr, {ERROR_PATH_NOT_FOUND, std::system_category()}};
  }
  // OPEN_EXISTING: never created or truncated. The handle kept has read
  // access alone, so that a program that shares the file for reading only
  // can open it while cuepick waits; write access is taken at start-up only
  // to learn that it can be, so a directory or a read-only file fails here.
  Handle file(CreateFileW(widePath->c_str(), GENERIC_READ, kRomSharing, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    return {nullptr, lastError()};
  }
  const Handle writable(CreateFileW(widePath->c_str(), GENERIC_READ | GENERIC_WRITE, kRomSharing,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!writable.valid()) {
    return {nullptr, lastError()};
  }
  return {std::make_unique<WindowsRomImage>(std::move(file)), {}};
}

}  // namespace cuepick
