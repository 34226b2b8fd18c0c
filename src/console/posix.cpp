#include "posix.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>

#include "input_decoding.hpp"

namespace cuepick {
namespace {

// What a signal handler needs to give the terminal its own settings back.
// Set only by RawKeyMode, read only by the handler.
struct SavedTerminal {
  volatile std::sig_atomic_t active = 0;
  int fd = -1;
  termios settings{};
};
SavedTerminal savedTerminal;

constexpr std::array kRestoringSignals{SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// Gives the signal its default action back, keeping the handler in `handler`.
void restoreDefaultAction(int signalNumber, struct sigaction* handler = nullptr) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signalNumber, &defaultAction, handler);
}

extern "C" void restoreTerminalAndDie(int signalNumber) {
  if (savedTerminal.active != 0) {
    tcsetattr(savedTerminal.fd, TCSANOW, &savedTerminal.settings);
  }
  restoreDefaultAction(signalNumber);
  // Blocked until the handler returns, then delivered with its default action.
  static_cast<void>(raise(signalNumber));
}

// A stop from outside while a key is awaited (Ctrl+Z is a key then, so only a
// kill -TSTP lands here): the shell gets the terminal back in its own
// settings, and key mode returns when the program is continued.
extern "C" void stopWithTerminalRestored(int signalNumber) {
  const int savedErrno = errno;
  termios keyMode{};
  const bool restored = savedTerminal.active != 0 && tcgetattr(savedTerminal.fd, &keyMode) == 0 &&
                        tcsetattr(savedTerminal.fd, TCSANOW, &savedTerminal.settings) == 0;

  struct sigaction stopping {};
  restoreDefaultAction(signalNumber, &stopping);
  sigset_t thisSignal;
  sigemptyset(&thisSignal);
  sigaddset(&thisSignal, signalNumber);
  sigprocmask(SIG_UNBLOCK, &thisSignal, nullptr);
  static_cast<void>(raise(signalNumber));  // the process stops here until continued
  sigprocmask(SIG_BLOCK, &thisSignal, nullptr);
  sigaction(signalNumber, &stopping, nullptr);

  if (restored) {
    tcsetattr(savedTerminal.fd, TCSANOW, &keyMode);
  }
  errno = savedErrno;
}

enum class Readiness { Ready, TimedOut, Interrupted, Failed };

// Waits until `fd` can be read (written when `forWriting`), at most
// `timeoutMillis` (-1: no limit). select() rather than poll(): macOS's poll()
// does not support devices and reports a terminal as invalid at once. A
// descriptor too high for select()'s set is left to poll().
Readiness waitUntilReady(int fd, bool forWriting, int timeoutMillis) {
  int ready = 0;
  if (fd < FD_SETSIZE) {
    fd_set descriptors;
    FD_ZERO(&descriptors);
    FD_SET(fd, &descriptors);
    timeval limit{timeoutMillis / 1000, static_cast<suseconds_t>(timeoutMillis % 1000) * 1000};
    ready = select(fd + 1, forWriting ? nullptr : &descriptors, forWriting ? &descriptors : nullptr,
                   nullptr, timeoutMillis < 0 ? nullptr : &limit);
  } else {
    pollfd waiting{fd, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    ready = poll(&waiting, 1, timeoutMillis);
    if (ready > 0 && (waiting.revents & POLLNVAL) != 0) {
      return Readiness::Failed;
    }
  }
  if (ready > 0) {
    return Readiness::Ready;
  }
  if (ready == 0) {
    return Readiness::TimedOut;
  }
  return errno == EINTR ? Readiness::Interrupted : Readiness::Failed;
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

// Terminal bytes from the key-mode terminal descriptor.
class TerminalReader final : public TerminalBytes {
 public:
  explicit TerminalReader(int fd) : fd_(fd) {}

  Result firstByte() override { return readOne(); }

  Result followingByte(std::chrono::milliseconds within) override {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + within;
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      const int leftMillis =
          static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
      switch (waitUntilReady(fd_, false, leftMillis)) {
        case Readiness::Ready:
          return readOne();
        case Readiness::TimedOut:
          return {Status::Timeout, 0};
        case Readiness::Interrupted:
          continue;
        case Readiness::Failed:
          return {Status::Failed, 0};
      }
    }
  }

 private:
  Result readOne() {
    unsigned char byte = 0;
    for (;;) {
      const ssize_t got = ::read(fd_, &byte, 1);
      if (got == 1) {
        return {Status::Byte, byte};
      }
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0 && wouldBlock(errno) && awaitAfterWouldBlock(fd_, false)) {
        continue;
      }
      // End of file (a hung-up terminal) or an error: no key will come.
      return {Status::Failed, 0};
    }
  }

  int fd_;
};

bool moreInputWaiting(int fd) {
  return waitUntilReady(fd, false, 0) == Readiness::Ready;
}

// Standard input for the token reader. A terminal is read one byte at a time
// up to the end of what it has released (a line, or what the end-of-file key
// pushed out): keys typed ahead past that line belong to the menu, which
// reads them from the terminal itself. Enter typed ahead while a key was
// being read arrived untranslated, as '\r', and is released together with
// the keys typed after it: the line ends at the '\r'.
TokenReader::Fill standardInputFill(int fd) {
  const bool terminal = isatty(fd) != 0;
  return [fd, terminal](std::span<unsigned char> buffer) -> std::size_t {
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

// One positioned write: no seek that could leave the byte elsewhere, and no
// user-space buffer, so the byte is with the system when this returns.
bool writeByteAt(int fd, std::uint32_t offset, std::uint8_t value) {
  for (;;) {
    const ssize_t written = pwrite(fd, &value, 1, static_cast<off_t>(offset));
    if (written == 1) {
      return true;
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    return false;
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
// menu is back cannot lose it; false when that is not known.
bool forceToStorage(int fd) {
  for (;;) {
    if (syncData(fd) == 0) {
      return true;
    }
    if (errno != EINTR) {
      return nothingToSync(fd, errno);
    }
  }
}

// Console text goes to descriptors 0, 1 and 2 whatever they are. One of them
// closed at start, with no /dev/null to fill it, would be the next open
// file's number: the terminal and the ROM image are moved above them.
FileDescriptor aboveStandardDescriptors(FileDescriptor fd) {
  if (!fd.valid() || fd.get() > STDERR_FILENO) {
    return fd;
  }
  // The descriptor at the low number is closed when `fd` goes.
  return FileDescriptor(fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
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

RawKeyMode::RawKeyMode(int terminalFd) : fd_(terminalFd) {
  termios own{};
  if (tcgetattr(fd_, &own) != 0) {
    return;
  }
  termios keyMode = own;
  using Flags = tcflag_t;
  keyMode.c_lflag &= ~Flags{ECHO};    // the key is not shown
  keyMode.c_lflag &= ~Flags{ICANON};  // a key counts without Enter
  keyMode.c_lflag &= ~Flags{ISIG};    // Ctrl+C, Ctrl+Z and Ctrl+\ are keys, not signals
  keyMode.c_lflag &= ~Flags{IEXTEN};  // so are Ctrl+V and Ctrl+O
  keyMode.c_iflag &= ~Flags{IXON};    // and Ctrl+S and Ctrl+Q, not flow control
  keyMode.c_iflag &= ~Flags{ICRNL | INLCR | IGNCR};  // Enter arrives as sent
  keyMode.c_iflag &= ~Flags{ISTRIP};                 // all eight bits of a byte
  keyMode.c_cc[VMIN] = 1;                            // a read waits for one byte,
  keyMode.c_cc[VTIME] = 0;                           // however long that takes

  savedTerminal.fd = fd_;
  savedTerminal.settings = own;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  savedTerminal.active = 1;

  // TCSANOW rather than TCSAFLUSH: keys typed ahead stay queued.
  if (tcsetattr(fd_, TCSANOW, &keyMode) != 0) {
    savedTerminal.active = 0;
    return;
  }
  active_ = true;
}

RawKeyMode::~RawKeyMode() {
  if (!active_) {
    return;
  }
  while (tcsetattr(fd_, TCSANOW, &savedTerminal.settings) != 0 && errno == EINTR) {
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  savedTerminal.active = 0;
}

PosixConsole::PosixConsole(FileDescriptor terminal, int inputFd, int outputFd, int errorFd)
    : terminal_(std::move(terminal)),
      outputFd_(outputFd),
      errorFd_(errorFd),
      outputIsTerminal_(isatty(outputFd) != 0),
      input_(decodingByteOrderMark(standardInputFill(inputFd))) {}

PosixConsole::~PosixConsole() {
  flushOutput();
}

void PosixConsole::flushOutput() {
  if (!pendingOutput_.empty()) {
    writeAll(outputFd_, pendingOutput_);
    pendingOutput_.clear();
  }
}

void PosixConsole::write(std::string_view text) {
  pendingOutput_ += text;
}

void PosixConsole::writeError(std::string_view text) {
  flushOutput();
  writeAll(errorFd_, text);
}

void PosixConsole::clearScreen() {
  if (outputIsTerminal_) {
    // Cursor home, then erase the whole screen in the current colours.
    pendingOutput_ += "\x1b[H\x1b[2J";
  }
}

Key PosixConsole::readKey() {
  flushOutput();
  if (!terminal_.valid()) {
    return Key::failed();
  }
  const RawKeyMode keyMode(terminal_.get());
  if (!keyMode.active()) {
    return Key::failed();
  }
  TerminalReader bytes(terminal_.get());
  return keys_.next(bytes);
}

std::optional<HexEntry> PosixConsole::readToken() {
  flushOutput();
  return input_.readToken();
}

bool PosixRomImage::writeByte(std::uint32_t offset, std::uint8_t value) {
  return writeByteAt(file_.get(), offset, value) && forceToStorage(file_.get());
}

void prepareProcess() {
  // A closed standard descriptor is filled with /dev/null where it can be,
  // so that nothing opened later takes its number. The terminal and the ROM
  // image do not rely on it: they are moved above 2 (aboveStandardDescriptors).
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0 && null != fd) {
        dup2(null, fd);
        ::close(null);
      }
    }
  }

  const auto install = [](int signalNumber, void (*handler)(int)) {
    struct sigaction previous {};
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
      struct sigaction action {};
      action.sa_handler = handler;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      sigaction(signalNumber, &action, nullptr);
    }
  };
  for (const int signalNumber : kRestoringSignals) {
    install(signalNumber, restoreTerminalAndDie);
  }
  install(SIGTSTP, stopWithTerminalRestored);

  // A write past the file size limit then fails and is reported instead of
  // ending the process.
  static_cast<void>(signal(SIGXFSZ, SIG_IGN));
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return {argv, argv + argc};
}

std::unique_ptr<Console> openConsole() {
  FileDescriptor terminal =
      aboveStandardDescriptors(FileDescriptor(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)));
  return std::make_unique<PosixConsole>(std::move(terminal), STDIN_FILENO, STDOUT_FILENO,
                                        STDERR_FILENO);
}

std::unique_ptr<RomImage> openRomImage(const std::string& path) {
  // No O_CREAT and no O_TRUNC: only an existing file is opened, as it is.
  FileDescriptor file =
      aboveStandardDescriptors(FileDescriptor(open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY)));
  if (!file.valid()) {
    return nullptr;
  }
  return std::make_unique<PosixRomImage>(std::move(file));
}

}  // namespace cuepick
