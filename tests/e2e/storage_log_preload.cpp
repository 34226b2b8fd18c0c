// Loaded into cuepick ahead of the C library (LD_PRELOAD) by the end-to-end
// tests. Records, one line each, the positioned writes, the syncs and the
// writes to a terminal, in the order the program makes them:
//   pwrite FD RESULT, fdatasync FD RESULT, fsync FD RESULT, terminal FD BYTES
// into the file named by $CUEPICK_STORAGE_LOG. With $CUEPICK_FAIL_SYNC set to
// an errno number, every sync fails with that error without syncing.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

template <typename Function>
Function* nextDefinition(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

// Straight to the kernel, so that the log's own writes are not recorded.
void record(const char* what, int fd, long result) {
  const char* path = std::getenv("CUEPICK_STORAGE_LOG");
  if (path == nullptr) {
    return;
  }
  const int savedErrno = errno;
  char line[96];
  const int length = std::snprintf(line, sizeof line, "%s %d %ld\n", what, fd, result);
  const long log =
      syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log >= 0 && length > 0) {
    syscall(SYS_write, log, line, static_cast<std::size_t>(length));
    syscall(SYS_close, log);
  }
  errno = savedErrno;
}

// The errno every sync fails with, or 0.
int syncFailure() {
  const char* value = std::getenv("CUEPICK_FAIL_SYNC");
  return value == nullptr ? 0 : std::atoi(value);
}

int syncRecorded(const char* name, int (*real)(int), int fd) {
  int result = 0;
  if (const int failure = syncFailure(); failure != 0) {
    errno = failure;
    result = -1;
  } else {
    result = real(fd);
  }
  record(name, fd, result);
  return result;
}

}  // namespace

extern "C" {

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  static auto* const real = nextDefinition<ssize_t(int, const void*, size_t, off_t)>("pwrite");
  const ssize_t result = real(fd, bytes, count, offset);
  record("pwrite", fd, result);
  return result;
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t offset) {
  static auto* const real = nextDefinition<ssize_t(int, const void*, size_t, off64_t)>("pwrite64");
  const ssize_t result = real(fd, bytes, count, offset);
  record("pwrite", fd, result);
  return result;
}

int fdatasync(int fd) {
  static auto* const real = nextDefinition<int(int)>("fdatasync");
  return syncRecorded("fdatasync", real, fd);
}

int fsync(int fd) {
  static auto* const real = nextDefinition<int(int)>("fsync");
  return syncRecorded("fsync", real, fd);
}

ssize_t write(int fd, const void* bytes, size_t count) {
  static auto* const real = nextDefinition<ssize_t(int, const void*, size_t)>("write");
  const int savedErrno = errno;
  const bool terminal = isatty(fd) != 0;
  errno = savedErrno;
  if (terminal) {
    record("terminal", fd, static_cast<long>(count));
  }
  return real(fd, bytes, count);
}

}  // extern "C"
