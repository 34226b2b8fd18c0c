/*
 * Hands an owned descriptor between objects and closes it with its last owner; -1 marks an object
 * that owns nothing.
 */
#include "platform/posix/file_descriptor.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace cuepick {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // Without this check, a self-move would close the descriptor and keep its dead number.
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = other.release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

int FileDescriptor::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

FileDescriptor aboveStandardDescriptors(FileDescriptor fd) {
  if (!fd.valid() || fd.get() > STDERR_FILENO) {
    return fd;
  }
  // The descriptor at the low number is closed when `fd` goes.
  return FileDescriptor(fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

}  // namespace cuepick
