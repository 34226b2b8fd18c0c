#include "platform/posix/descriptors.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include "platform/posix/redraw_requests.hpp"
#include "platform/posix/signal_sets.hpp"

namespace cuepick {
namespace {

Readiness readinessOf(int ready) {
  if (ready > 0) {
    return Readiness::Ready;
  }
  if (ready == 0) {
    return Readiness::TimedOut;
  }
  return errno == EINTR ? Readiness::Interrupted : Readiness::Failed;
}

// poll() for a descriptor too high for select()'s set. It has no portable
// form that changes the mask with the wait itself: the mask is changed
// around it.
Readiness pollUntilReady(int fd, bool forWriting, int timeoutMillis, const sigset_t* whileWaiting) {
  sigset_t outside;
  if (whileWaiting != nullptr) {
    sigprocmask(SIG_SETMASK, whileWaiting, &outside);
  }
  pollfd waiting{fd, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  int ready = -1;
  // A request that came in as the mask let it in ends the wait before it
  // starts, as pselect() would.
  if (whileWaiting != nullptr && redrawRequested()) {
    errno = EINTR;
  } else {
    ready = poll(&waiting, 1, timeoutMillis);
  }
  const int pollError = errno;
  if (whileWaiting != nullptr) {
    sigprocmask(SIG_SETMASK, &outside, nullptr);
  }
  errno = pollError;
  if (ready > 0 && (waiting.revents & POLLNVAL) != 0) {
    return Readiness::Failed;
  }
  return readinessOf(ready);
}

// Waits until `fd` can be read (written when `forWriting`), at most
// `timeoutMillis` (-1: no limit), with the signal mask `whileWaiting` when
// given. select() rather than poll(): macOS's poll() does not support devices
// and reports a terminal as invalid at once.
Readiness waitUntilReady(int fd, bool forWriting, int timeoutMillis,
                         const sigset_t* whileWaiting = nullptr) {
  if (fd >= FD_SETSIZE) {
    return pollUntilReady(fd, forWriting, timeoutMillis, whileWaiting);
  }
  fd_set descriptors;
  FD_ZERO(&descriptors);
  FD_SET(fd, &descriptors);
  const timespec limit{timeoutMillis / 1000, static_cast<long>(timeoutMillis % 1000) * 1000000};
  return readinessOf(pselect(fd + 1, forWriting ? nullptr : &descriptors,
                             forWriting ? &descriptors : nullptr, nullptr,
                             timeoutMillis < 0 ? nullptr : &limit, whileWaiting));
}

// The descriptor is non-blocking, as whoever started the program may have
// left it. The flag belongs to the open file they share, so it stays as it is
// and the read or write waits instead.
bool wouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

// After EAGAIN: waits, without limit, until `fd` is ready or a signal comes;
// true when the read or write is worth trying again.
bool awaitAfterWouldBlock(int fd, bool forWriting) {
  return waitUntilReady(fd, forWriting, -1) != Readiness::Failed;
}

bool moreInputWaiting(int fd) {
  return waitUntilReady(fd, false, 0) == Readiness::Ready;
}

}  // namespace

// A continue or a resize that comes after the last look for one, even just
// before the wait, still cuts it short: those signals are blocked until
// pselect() lets them in for the wait itself. Otherwise the screen would be
// drawn again only after the next key.
Readiness waitForTerminal(int fd, int timeoutMillis) {
  return waitUntilReady(fd, false, timeoutMillis, maskWhileWaiting());
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (wouldBlock(errno) && awaitAfterWouldBlock(fd, true)) {
        continue;
      }
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

ByteRead readByte(int fd) {
  unsigned char byte = 0;
  const ssize_t got = ::read(fd, &byte, 1);
  if (got == 1) {
    return {ByteRead::Status::Byte, byte};
  }
  if (got < 0 && errno == EINTR) {
    return {ByteRead::Status::Interrupted, 0};
  }
  if (got < 0 && wouldBlock(errno)) {
    return {ByteRead::Status::WouldBlock, 0};
  }
  return {ByteRead::Status::Closed, 0};
}

// Another terminal is read one byte at a time up to the end of what it has
// released (a line, or what the end-of-file key released), so nothing past
// it is taken; a line that arrived untranslated ends at its '\r'.
std::size_t readInput(int fd, bool terminal, std::span<unsigned char> buffer) {
  std::size_t stored = 0;
  while (stored < buffer.size()) {
    const std::size_t wanted = terminal ? 1 : buffer.size() - stored;
    const ssize_t got = ::read(fd, buffer.data() + stored, wanted);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0 && wouldBlock(errno) && awaitAfterWouldBlock(fd, false)) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    stored += static_cast<std::size_t>(got);
    const unsigned char last = buffer[stored - 1];
    if (!terminal || last == '\n' || last == '\r' || !moreInputWaiting(fd)) {
      break;
    }
  }
  return stored;
}

void fillClosedStandardDescriptors() {
  // The terminal and the ROM image do not rely on it: they are moved above 2
  // (aboveStandardDescriptors).
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0 && null != fd) {
        dup2(null, fd);
        ::close(null);
      }
    }
  }
}

}  // namespace cuepick
