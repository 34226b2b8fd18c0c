// Loaded into cuepick ahead of the C library (LD_PRELOAD) by the end-to-end
// tests: the program reaches each unlimited wait on a terminal, and each read
// from one, 200 ms late, as on a loaded machine or under an emulator. A stop
// or a continue sent meanwhile comes after the program last looked for one
// and before it waits; it must still end the wait.

#include <dlfcn.h>
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

template <typename Function>
Function* nextDefinition(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

// Sleeps the whole delay, whatever signals come meanwhile.
void arriveLate() {
  const int savedErrno = errno;
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  constexpr long kDelayNanos = 200'000'000;
  until.tv_nsec += kDelayNanos;
  if (until.tv_nsec >= 1'000'000'000) {
    until.tv_nsec -= 1'000'000'000;
    ++until.tv_sec;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  errno = savedErrno;
}

bool anyTerminalIn(int count, const fd_set* descriptors) {
  for (int fd = 0; descriptors != nullptr && fd < count; ++fd) {
    if (FD_ISSET(fd, descriptors) && isatty(fd) != 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static auto* const real = nextDefinition<ssize_t(int, void*, size_t)>("read");
  if (isatty(fd) != 0) {
    arriveLate();
  }
  return real(fd, buffer, size);
}

extern "C" int select(int count, fd_set* reading, fd_set* writing, fd_set* failing,
                      timeval* limit) {
  static auto* const real = nextDefinition<int(int, fd_set*, fd_set*, fd_set*, timeval*)>("select");
  if (limit == nullptr && anyTerminalIn(count, reading)) {
    arriveLate();
  }
  return real(count, reading, writing, failing, limit);
}

extern "C" int pselect(int count, fd_set* reading, fd_set* writing, fd_set* failing,
                       const timespec* limit, const sigset_t* mask) {
  static auto* const real =
      nextDefinition<int(int, fd_set*, fd_set*, fd_set*, const timespec*, const sigset_t*)>(
          "pselect");
  if (limit == nullptr && anyTerminalIn(count, reading)) {
    arriveLate();
  }
  return real(count, reading, writing, failing, limit, mask);
}

extern "C" int poll(pollfd* descriptors, nfds_t count, int timeoutMillis) {
  static auto* const real = nextDefinition<int(pollfd*, nfds_t, int)>("poll");
  bool terminal = false;
  for (nfds_t i = 0; i < count; ++i) {
    terminal = terminal || isatty(descriptors[i].fd) != 0;
  }
  if (timeoutMillis < 0 && terminal) {
    arriveLate();
  }
  return real(descriptors, count, timeoutMillis);
}
