/*
 * Gives a test a tiny real filesystem and a way to fill it; a refused mount is kept as a message
 * rather than thrown.
 */
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "small_filesystem.hpp"

namespace cuepick::e2e {

SmallFilesystem::SmallFilesystem(std::filesystem::path path) : path_(std::move(path)) {
  std::filesystem::create_directory(path_);
  if (mount("cuepick-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0) {
    unavailable_ = std::string("cannot mount a size-limited tmpfs here (") + std::strerror(errno) +
                   "); this needs root with the right to mount";
  }
}

SmallFilesystem::~SmallFilesystem() {
  // Only a mount that succeeded is undone. Detaching works even while files on it are open.
  if (!unavailable_) {
    umount2(path_.c_str(), MNT_DETACH);
  }
}

bool fillUp(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  const std::string block(4096, '\x77');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  // Read before the next loop, whose last failing write sets errno again.
  const bool full = errno == ENOSPC;
  // What is left of a block, byte by byte.
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
  return full;
}

}  // namespace cuepick::e2e
