#include "rom/rom_image.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/file_descriptor.hpp"

namespace cuepick {
namespace {

std::error_code lastError() {
  return {errno, std::system_category()};
}

// One positioned write: no seek that could leave the byte elsewhere, and no
// user-space buffer, so the byte is with the system when this returns.
std::error_code writeByteAt(int fd, std::uint32_t offset, std::uint8_t value) {
  for (;;) {
    const ssize_t written = pwrite(fd, &value, 1, static_cast<off_t>(offset));
    if (written == 1) {
      return {};
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    return written < 0 ? lastError() : std::make_error_code(std::errc::io_error);
  }
}

// The call that takes the file's data from the system's cache to the storage
// device itself. fdatasync leaves out what reading the data back does not
// need (the timestamps), and costs less for it.
int syncData(int fd) {
#if defined(__APPLE__)
  // fsync there leaves the data in the drive's own cache; F_FULLFSYNC flushes
  // that too. A file system that cannot do it refuses it as unsupported, and
  // fsync is the most it offers.
  if (fcntl(fd, F_FULLFSYNC) == 0) {
    return 0;
  }
  if (errno != ENOTSUP && errno != EINVAL && errno != ENOTTY) {
    return -1;
  }
  return fsync(fd);
#elif defined(__linux__)
  return fdatasync(fd);
#else
  return fsync(fd);
#endif
}

// A character device given as the image (/dev/null, say) keeps no data that
// could be synced and refuses the call; only a file can lose a byte that was
// not synced.
bool nothingToSync(int fd, int syncError) {
  struct stat file {};
  return (syncError == EINVAL || syncError == ENOTSUP) && fstat(fd, &file) == 0 &&
         !S_ISREG(file.st_mode);
}

// Returns once the byte is on the storage, so that pulling the plug after the
// menu is back cannot lose it; an error when that is not known.
std::error_code forceToStorage(int fd) {
  for (;;) {
    if (syncData(fd) == 0) {
      return {};
    }
    if (errno != EINTR) {
      const int syncError = errno;
      return nothingToSync(fd, syncError) ? std::error_code()
                                          : std::error_code(syncError, std::system_category());
    }
  }
}

class PosixRomImage final : public RomImage {
 public:
  explicit PosixRomImage(FileDescriptor file) : file_(std::move(file)) {}

  std::error_code writeByte(std::uint32_t offset, std::uint8_t value) override {
    if (const std::error_code written = writeByteAt(file_.get(), offset, value)) {
      return written;
    }
    return forceToStorage(file_.get());
  }

 private:
  FileDescriptor file_;
};

}  // namespace

std::unique_ptr<RomImage> openRomImage(const std::string& path) {
  // No O_CREAT and no O_TRUNC: only an existing file is opened, as it is.
  FileDescriptor opened(open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (!opened.valid()) {
    return nullptr;
  }
  FileDescriptor file = aboveStandardDescriptors(std::move(opened));
  if (!file.valid()) {
    return nullptr;
  }
  return std::make_unique<PosixRomImage>(std::move(file));
}

}  // namespace cuepick
