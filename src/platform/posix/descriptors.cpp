#include "platform/posix/descriptors.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include "platform/posix/signals.hpp"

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

// Waits for a byte from the terminal in key mode, as waitUntilReady. A
// continue or a resize that comes after the last look for one, even just
// before the wait, still cuts it short: those signals are held off until
// pselect() lets them in for the wait itself. Otherwise the screen would be
// drawn again only after the next key.
Readiness waitForTerminal(int fd, int timeoutMillis) {
  return waitUntilReady(fd, false, timeoutMillis, maskWhileWaiting());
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

TerminalBytes::Result TerminalReader::firstByte() {
  for (;;) {
    const Readiness ready = waitForTerminal(fd_, -1);
    if (ready == Readiness::Interrupted) {
      if (!interrupted_()) {
        return {Status::Failed, 0};
      }
      continue;
    }
    // Also when the wait itself cannot be made (poll() on macOS, for a
    // descriptor past select()'s set): then the read waits.
    if (const std::optional<Result> read = readAfter(ready)) {
      return *read;
    }
  }
}

TerminalBytes::Result TerminalReader::followingByte(std::chrono::milliseconds within) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + within;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const int leftMillis =
        static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    const Readiness ready = waitForTerminal(fd_, leftMillis);
    switch (ready) {
      case Readiness::Ready:
        if (const std::optional<Result> read = readAfter(ready)) {
          return *read;
        }
        continue;
      case Readiness::TimedOut:
        return {Status::Timeout, 0};
      case Readiness::Interrupted:
        if (!interrupted_()) {
          return {Status::Failed, 0};
        }
        continue;
      case Readiness::Failed:
        return {Status::Failed, 0};
    }
  }
}

// The byte the wait that ended `ready` was for; nothing when the wait is
// to be made again.
std::optional<TerminalBytes::Result> TerminalReader::readAfter(Readiness ready) {
  unsigned char byte = 0;
  const ssize_t got = ::read(fd_, &byte, 1);
  if (got == 1) {
    return Result{Status::Byte, byte};
  }
  if (got < 0 && errno == EINTR) {
    return interrupted_() ? std::nullopt : std::optional(Result{Status::Failed, 0});
  }
  if (got < 0 && wouldBlock(errno) && ready == Readiness::Ready) {
    return std::nullopt;  // taken meanwhile by another reader of the terminal
  }
  // End of file (a hung-up terminal) or an error: no key will come.
  return Result{Status::Failed, 0};
}

// Standard input for the token reader when it is not the terminal keys come
// from (that one is edited by the console itself). Another terminal is read
// one byte at a time up to the end of what it has released (a line, or what
// the end-of-file key pushed out), so nothing past it is taken; a line
// that arrived untranslated ends at its '\r'.
TokenReader::Fill standardInputFill(int fd, bool terminal) {
  return [fd, terminal](std::span<unsigned char> buffer, std::string_view) -> std::size_t {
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
  };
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
