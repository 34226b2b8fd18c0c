#include "rom/rom_image.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "platform/windows/handle.hpp"
#include "platform/windows/text_conversion.hpp"
#include "platform/windows/windows_api.hpp"

namespace cuepick {
namespace {

// Shared for reading, writing and deleting, so that an emulator or editor
// holding the ROM image keeps working and another program may rename,
// replace or delete it, as on POSIX.
constexpr DWORD kRomSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::error_code lastError() {
  return {static_cast<int>(GetLastError()), std::system_category()};
}

std::optional<FILE_ID_INFO> fileIdOf(HANDLE file) {
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id) == FALSE) {
    return std::nullopt;
  }
  return id;
}

class WindowsRomImage final : public RomImage {
 public:
  WindowsRomImage(Handle file, std::wstring folder)
      : file_(std::move(file)), id_(fileIdOf(file_.get())), folder_(std::move(folder)) {}
  std::error_code writeByte(std::uint32_t offset, std::uint8_t value) override;
  // Whether write access to the open file can be taken now.
  bool canTakeWriteAccess() const;

 private:
  Handle writableHandle() const;

  Handle file_;
  // The open file's id, the same for the whole run; nothing where the file
  // system keeps none.
  std::optional<FILE_ID_INFO> id_;
  // The full path of the folder the image was opened in.
  std::wstring folder_;
};

bool sameFile(const FILE_ID_INFO& a, const FILE_ID_INFO& b) {
  return a.VolumeSerialNumber == b.VolumeSerialNumber &&
         std::equal(std::begin(a.FileId.Identifier), std::end(a.FileId.Identifier),
                    std::begin(b.FileId.Identifier));
}

// The full path of the folder that holds `path`; empty when unknown.
std::wstring folderOf(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) {
    return {};
  }
  std::wstring full(size, L'\0');
  wchar_t* name = nullptr;
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), &name);
  if (length == 0 || length >= size || name == nullptr) {
    return {};
  }
  full.resize(static_cast<std::size_t>(name - full.data()));
  return full;
}

}  // namespace

// Write access to the open file, for one patch, so that it reaches that file
// even after a rename. Windows reopens the open file itself; where
// ReOpenFile goes by the name instead (Wine), the name may be gone or be
// another file's by now, and the file is opened by its id, looked up in the
// folder it was opened in (the volume on Windows).
Handle WindowsRomImage::writableHandle() const {
  Handle reopened(ReOpenFile(file_.get(), GENERIC_WRITE, kRomSharing, 0));
  const DWORD reopenError = GetLastError();
  if (!id_) {
    // No file id: what ReOpenFile did is all there is.
    SetLastError(reopenError);
    return reopened;
  }
  if (reopened.valid()) {
    const std::optional<FILE_ID_INFO> reopenedId = fileIdOf(reopened.get());
    if (reopenedId && sameFile(*id_, *reopenedId)) {
      return reopened;
    }
  }
  const Handle folder(CreateFileW(folder_.c_str(), GENERIC_READ, kRomSharing, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  FILE_ID_DESCRIPTOR descriptor{};
  descriptor.dwSize = sizeof descriptor;
  descriptor.Type = ExtendedFileIdType;
  descriptor.ExtendedFileId = id_->FileId;
  Handle byId(OpenFileById(folder.valid() ? folder.get() : file_.get(), &descriptor, GENERIC_WRITE,
                           kRomSharing, nullptr, 0));
  if (!byId.valid() && !reopened.valid()) {
    SetLastError(reopenError);
  }
  return byId;
}

bool WindowsRomImage::canTakeWriteAccess() const {
  // Windows gives no write access to a read-only file; Wine, run as root,
  // gives it to the reopened file, so the attribute is read as well.
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(file_.get(), FileBasicInfo, &basic, sizeof basic) != FALSE &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return false;
  }
  return writableHandle().valid();
}

std::error_code WindowsRomImage::writeByte(std::uint32_t offset, std::uint8_t value) {
  // Another program holding the file without sharing writes makes this fail
  // like any failed write.
  const Handle writable = writableHandle();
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
  // after a patch cannot lose it.
  if (FlushFileBuffers(writable.get()) == FALSE) {
    return lastError();
  }
  return {};
}

std::unique_ptr<RomImage> openRomImage(const std::string& path) {
  const std::optional<std::wstring> widePath = wideFromUtf8(path);
  if (!widePath || widePath->empty()) {
    return nullptr;
  }
  // OPEN_EXISTING: never created or truncated. The handle kept has read
  // access alone, so that a program that shares the file for reading only
  // can open it while cuepick waits; a directory fails here.
  Handle file(CreateFileW(widePath->c_str(), GENERIC_READ, kRomSharing, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    return nullptr;
  }
  // Only a file on a disk holds a ROM image. The type is asked before any
  // other call on the handle: a console name (CON.smc, CONIN$, C:\CON) opens
  // the console, and Wine's server hangs for good, with every program of
  // its prefix, when write access to a console handle is asked of it.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    return nullptr;
  }
  auto image = std::make_unique<WindowsRomImage>(std::move(file), folderOf(*widePath));
  // Write access is taken at start-up only to learn that it can be, from the
  // open file as each patch takes it, not from the name, which may be
  // another file's by now: a read-only file, or one another program holds
  // without sharing it for writing, fails here.
  if (!image->canTakeWriteAccess()) {
    return nullptr;
  }
  return image;
}

}  // namespace cuepick
