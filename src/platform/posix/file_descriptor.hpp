#pragma once

// A POSIX file descriptor owned by one object.

namespace cuepick {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();

 private:
  int fd_ = -1;
};

// Console text goes to descriptors 0, 1 and 2 whatever they are. One of them
// closed at start, with no /dev/null to fill it, would be the next open
// file's number: the terminal and the ROM image are moved above them.
FileDescriptor aboveStandardDescriptors(FileDescriptor fd);

}  // namespace cuepick
