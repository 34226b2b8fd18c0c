#include "posix.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>

#include "input_decoding.hpp"

namespace cuepick {
namespace {

// Every signal whose default action ends the process, with or without a
// core dump, and that can be caught. SIGXFSZ is ignored instead
// (prepareProcess).
constexpr std::array kEndingSignals{
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

template <typename Action>
void forEachEndingSignal(Action action) {
  for (const int signalNumber : kEndingSignals) {
    action(signalNumber);
  }
#ifdef SIGRTMIN
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
    action(signalNumber);
  }
#endif
}

// What the terminal holds, as far as the signal handlers are concerned.
enum TerminalState : std::sig_atomic_t {
  kOwnSettings,  // its own settings; nothing to restore
  kApplying,     // key mode is being set: holds it if the settings say so
  kKeyMode,
  kAway  // key mode is wanted but was given up for a stop or the background
};

// What the signal handlers need to give the terminal its own settings back
// and to take key mode up again. Changed outside the handlers only with
// their signals blocked.
struct SavedTerminal {
  volatile std::sig_atomic_t state = kOwnSettings;
  volatile std::sig_atomic_t continued = 0;  // set when the process is continued
  // Set by the stop handler when the stop it made was followed by a
  // continue, rather than dropped.
  volatile std::sig_atomic_t stoppedAndContinued = 0;
  int fd = -1;
  termios own{};
  termios keyMode{};
};
SavedTerminal savedTerminal;

// The signals whose handlers use the saved state.
sigset_t handledSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  forEachEndingSignal([&signals](int signalNumber) { sigaddset(&signals, signalNumber); });
  sigaddset(&signals, SIGTSTP);
  sigaddset(&signals, SIGCONT);
  return signals;
}

// The same, and SIGTTOU: a change of the terminal's settings from the
// background then does not stop the process either.
sigset_t handledSignalsAndTtou() {
  sigset_t signals = handledSignals();
  sigaddset(&signals, SIGTTOU);
  return signals;
}

// The signals after which the screen is drawn again.
sigset_t stopAndContinue() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTSTP);
  sigaddset(&signals, SIGCONT);
  return signals;
}

// Holds the signals off for as long as it lives.
class BlockedSignals {
 public:
  explicit BlockedSignals(const sigset_t& signals) { sigprocmask(SIG_BLOCK, &signals, &previous_); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;
  ~BlockedSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

  // The signal mask from before, with them let through again.
  const sigset_t& previous() const { return previous_; }

 private:
  sigset_t previous_{};
};

// The following run in signal handlers, which have SIGTTOU blocked: a
// restore made from the background then never stops the process.

bool holdsKeyMode() {
  if (savedTerminal.state == kKeyMode) {
    return true;
  }
  termios now{};
  return savedTerminal.state == kApplying && tcgetattr(savedTerminal.fd, &now) == 0 &&
         now.c_lflag == savedTerminal.keyMode.c_lflag &&
         now.c_iflag == savedTerminal.keyMode.c_iflag;
}

bool restoreOwnSettings() {
  return tcsetattr(savedTerminal.fd, TCSANOW, &savedTerminal.own) == 0;
}

// Key mode back after a stop, unless the program now runs in the background,
// where the terminal belongs to another job.
void takeUpKeyModeAgain() {
  if (savedTerminal.state != kKeyMode && savedTerminal.state != kAway) {
    return;
  }
  const bool foreground = tcgetpgrp(savedTerminal.fd) == getpgrp();
  savedTerminal.state =
      foreground && tcsetattr(savedTerminal.fd, TCSANOW, &savedTerminal.keyMode) == 0 ? kKeyMode
                                                                                      : kAway;
}

// Gives the signal its default action back, keeping the handler in `handler`.
void restoreDefaultAction(int signalNumber, struct sigaction* handler = nullptr) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signalNumber, &defaultAction, handler);
}

extern "C" void restoreTerminalAndDie(int signalNumber) {
  if (holdsKeyMode()) {
    restoreOwnSettings();
  }
  restoreDefaultAction(signalNumber);
  // Blocked until the handler returns, then delivered with its default action.
  static_cast<void>(raise(signalNumber));
}

// A stop (Ctrl+Z at the prompt, or kill -TSTP): the shell gets the terminal
// back in its own settings, and key mode returns when the program is
// continued in the foreground.
extern "C" void stopWithTerminalRestored(int signalNumber) {
  const int savedErrno = errno;
  if (holdsKeyMode() && restoreOwnSettings()) {
    savedTerminal.state = kAway;
  }

  struct sigaction stopping {};
  restoreDefaultAction(signalNumber, &stopping);
  sigset_t thisSignal;
  sigemptyset(&thisSignal);
  sigaddset(&thisSignal, signalNumber);
  sigprocmask(SIG_UNBLOCK, &thisSignal, nullptr);
  static_cast<void>(raise(signalNumber));  // the process stops here until continued
  // SIGCONT, held off in this handler, waits once the process was continued;
  // a stop the system dropped (an orphaned process group) leaves none.
  sigset_t waiting;
  if (sigpending(&waiting) == 0 && sigismember(&waiting, SIGCONT) == 1) {
    savedTerminal.stoppedAndContinued = 1;
  }
  sigprocmask(SIG_BLOCK, &thisSignal, nullptr);
  sigaction(signalNumber, &stopping, nullptr);

  // Continued, or the stop was dropped (an orphaned process group).
  takeUpKeyModeAgain();
  errno = savedErrno;
}

// Continued after any stop, also one that could not be caught (SIGSTOP),
// during which the shell may have reset the terminal.
extern "C" void takeBackTerminal(int /*signalNumber*/) {
  const int savedErrno = errno;
  takeUpKeyModeAgain();
  savedTerminal.continued = 1;
  errno = savedErrno;
}

enum class Readiness { Ready, TimedOut, Interrupted, Failed };

// Waits until `fd` can be read (written when `forWriting`), at most
// `timeoutMillis` (-1: no limit), with the signal mask `whileWaiting` when
// given. select() rather than poll(): macOS's poll() does not support devices
// and reports a terminal as invalid at once. A descriptor too high for
// select()'s set is left to poll(), which has no portable form that changes
// the mask with the wait itself.
Readiness waitUntilReady(int fd, bool forWriting, int timeoutMillis,
                         const sigset_t* whileWaiting = nullptr) {
  int ready = 0;
  if (fd < FD_SETSIZE) {
    fd_set descriptors;
    FD_ZERO(&descriptors);
    FD_SET(fd, &descriptors);
    const timespec limit{timeoutMillis / 1000, static_cast<long>(timeoutMillis % 1000) * 1000000};
    ready =
        pselect(fd + 1, forWriting ? nullptr : &descriptors, forWriting ? &descriptors : nullptr,
                nullptr, timeoutMillis < 0 ? nullptr : &limit, whileWaiting);
  } else {
    sigset_t outside;
    if (whileWaiting != nullptr) {
      sigprocmask(SIG_SETMASK, whileWaiting, &outside);
    }
    pollfd waiting{fd, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    ready = poll(&waiting, 1, timeoutMillis);
    const int pollError = errno;
    if (whileWaiting != nullptr) {
      sigprocmask(SIG_SETMASK, &outside, nullptr);
    }
    errno = pollError;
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

// Waits for a byte from the terminal in key mode, as waitUntilReady. A stop
// or a continue that comes after the last look at `continued`, even just
// before the wait, still cuts it short: those signals are held off until
// pselect() lets them in for the wait itself. Otherwise the screen would be
// drawn again only after the next key.
Readiness waitForTerminal(int fd, int timeoutMillis) {
  const BlockedSignals held(stopAndContinue());
  if (savedTerminal.continued != 0) {
    return Readiness::Interrupted;
  }
  return waitUntilReady(fd, false, timeoutMillis, &held.previous());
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

// Terminal bytes from the key-mode terminal descriptor. `interrupted` is
// called when a signal cut a read short: the program may have been stopped
// and continued.
class TerminalReader final : public TerminalBytes {
 public:
  TerminalReader(int fd, std::function<void()> interrupted)
      : fd_(fd), interrupted_(std::move(interrupted)) {}

  Result firstByte() override {
    for (;;) {
      const Readiness ready = waitForTerminal(fd_, -1);
      if (ready == Readiness::Interrupted) {
        interrupted_();
        continue;
      }
      // Also when the wait itself cannot be made (poll() on macOS, for a
      // descriptor past select()'s set): then the read waits.
      if (const std::optional<Result> read = readAfter(ready)) {
        return *read;
      }
    }
  }

  Result followingByte(std::chrono::milliseconds within) override {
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
          interrupted_();
          continue;
        case Readiness::Failed:
          return {Status::Failed, 0};
      }
    }
  }

 private:
  // The byte the wait that ended `ready` was for; nothing when the wait is
  // to be made again.
  std::optional<Result> readAfter(Readiness ready) {
    unsigned char byte = 0;
    const ssize_t got = ::read(fd_, &byte, 1);
    if (got == 1) {
      return Result{Status::Byte, byte};
    }
    if (got < 0 && errno == EINTR) {
      interrupted_();
      return std::nullopt;
    }
    if (got < 0 && wouldBlock(errno) && ready == Readiness::Ready) {
      return std::nullopt;  // taken meanwhile by another reader of the terminal
    }
    // End of file (a hung-up terminal) or an error: no key will come.
    return Result{Status::Failed, 0};
  }

  int fd_;
  std::function<void()> interrupted_;
};

bool moreInputWaiting(int fd) {
  return waitUntilReady(fd, false, 0) == Readiness::Ready;
}

// Standard input for the token reader when it is not the terminal keys come
// from (that one is edited by the console itself). Another terminal is read
// one byte at a time up to the end of what it has released (a line, or what
// the end-of-file key pushed out), so nothing past it is taken; a line
// that arrived untranslated ends at its '\r'.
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

// Standard input is the controlling terminal itself, where keys come from.
bool isControllingTerminal(int inputFd, const FileDescriptor& terminal) {
  // The foreground group is told only through the process's own controlling
  // terminal; on any other terminal the call fails.
  return terminal.valid() && isatty(inputFd) != 0 && tcgetpgrp(inputFd) != -1;
}

termios keyModeOf(const termios& own) {
  termios keyMode = own;
  using Flags = tcflag_t;
  keyMode.c_lflag &= ~Flags{ECHO};    // the key is not shown
  keyMode.c_lflag &= ~Flags{ICANON};  // a key counts without Enter
  keyMode.c_lflag &= ~Flags{ISIG};    // Ctrl+C, Ctrl+Z and Ctrl+\ are keys, not signals
  keyMode.c_lflag &= ~Flags{IEXTEN};  // so are Ctrl+V and Ctrl+O
  keyMode.c_iflag &= ~Flags{IXON};    // and Ctrl+S and Ctrl+Q, not flow control
  keyMode.c_iflag &= ~Flags{ICRNL | INLCR | IGNCR};  // Enter arrives as sent
  keyMode.c_iflag &= ~Flags{ISTRIP};                 // all eight bits of a byte
  keyMode.c_iflag &= ~Flags{PARMRK};                 // a byte 0xFF arrives once, not doubled
  keyMode.c_iflag &= ~Flags{INPCK};                  // no byte is dropped or marked for its parity
#ifdef IUCLC
  keyMode.c_iflag &= ~Flags{IUCLC};  // capitals arrive as capitals
#endif
  keyMode.c_cc[VMIN] = 1;   // a read waits for one byte,
  keyMode.c_cc[VTIME] = 0;  // however long that takes
  return keyMode;
}

// The line editing the terminal's own settings ask for.
LineEditingKeys lineEditingKeysOf(const termios& own) {
  const auto character = [&own](std::size_t index, bool on) -> std::optional<unsigned char> {
    const cc_t c = own.c_cc[index];
    if (!on || c == _POSIX_VDISABLE) {
      return std::nullopt;
    }
    return static_cast<unsigned char>(c);
  };
  const auto has = [](tcflag_t flags, tcflag_t flag) { return (flags & flag) != 0; };
  const bool signals = has(own.c_lflag, ISIG);
  const bool extended = has(own.c_lflag, IEXTEN);
  LineEditingKeys keys;
  keys.erase = character(VERASE, true);
  keys.kill = character(VKILL, true);
  keys.wordErase = character(VWERASE, extended);
  keys.endOfFile = character(VEOF, true);
  keys.interrupt = character(VINTR, signals);
  keys.quit = character(VQUIT, signals);
  keys.suspend = character(VSUSP, signals);
  keys.literalNext = character(VLNEXT, extended);
#ifdef IUTF8
  keys.utf8 = has(own.c_iflag, IUTF8);
#endif
  keys.echo = has(own.c_lflag, ECHO);
  keys.echoControl = has(own.c_lflag, ECHOCTL);
  keys.ignoreCarriageReturn = has(own.c_iflag, IGNCR);
  keys.carriageReturnIsNewLine = has(own.c_iflag, ICRNL);
  keys.newLineIsCarriageReturn = has(own.c_iflag, INLCR);
  return keys;
}

constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

int signalNumberOf(PromptSignal signal) {
  switch (signal) {
    case PromptSignal::Interrupt:
      return SIGINT;
    case PromptSignal::Quit:
      return SIGQUIT;
    case PromptSignal::Suspend:
      break;
  }
  return SIGTSTP;
}

// To the whole foreground job, as the terminal sends it. An interrupt or
// quit ends the program here, with the terminal restored by the handler; a
// suspend returns once the program is continued.
RaiseOutcome raiseToForegroundJob(int signalNumber) {
  struct sigaction disposition {};
  const bool ignored =
      sigaction(signalNumber, nullptr, &disposition) == 0 && disposition.sa_handler == SIG_IGN;
  savedTerminal.stoppedAndContinued = 0;
  kill(0, signalNumber);
  return !ignored && savedTerminal.stoppedAndContinued != 0 ? RaiseOutcome::Continued
                                                            : RaiseOutcome::Ignored;
}

}  // namespace

RawKeyMode::RawKeyMode(int terminalFd) : fd_(terminalFd) {
  for (;;) {
    if (tcgetattr(fd_, &own_) != 0) {
      return;
    }
    const termios keyMode = keyModeOf(own_);
    {
      const BlockedSignals blocked(handledSignals());
      savedTerminal.fd = fd_;
      savedTerminal.own = own_;
      savedTerminal.keyMode = keyMode;
      savedTerminal.state = kApplying;
    }
    // With signals let through: from the background this stops the process,
    // as it does any terminal program, and a signal can still end it then.
    // TCSANOW rather than TCSAFLUSH: keys typed ahead stay queued.
    const bool applied = tcsetattr(fd_, TCSANOW, &keyMode) == 0;
    const bool interrupted = !applied && errno == EINTR;
    {
      const BlockedSignals blocked(handledSignals());
      if (!applied) {
        savedTerminal.state = kOwnSettings;
      } else if (savedTerminal.state == kApplying) {
        savedTerminal.state = kKeyMode;
      }
    }
    if (applied) {
      active_ = true;
      return;
    }
    if (!interrupted) {
      return;
    }
    // Stopped and continued meanwhile: the terminal's own settings are read
    // again, as they are now in the foreground.
  }
}

RawKeyMode::~RawKeyMode() {
  if (!active_) {
    return;
  }
  const BlockedSignals blocked(handledSignalsAndTtou());
  if (savedTerminal.state == kKeyMode) {
    tcsetattr(fd_, TCSANOW, &own_);
  }
  savedTerminal.state = kOwnSettings;
}

PosixConsole::PosixConsole(FileDescriptor terminal, int inputFd, int outputFd, int errorFd)
    : terminal_(std::move(terminal)),
      outputFd_(outputFd),
      errorFd_(errorFd),
      outputIsTerminal_(isatty(outputFd) != 0),
      inputIsTerminal_(isControllingTerminal(inputFd, terminal_)),
      output_(outputIsTerminal_),
      input_(decodingByteOrderMark(inputIsTerminal_
                                       ? TokenReader::Fill([this](std::span<unsigned char> buffer) {
                                           return editedInput(buffer);
                                         })
                                       : standardInputFill(inputFd))) {}

PosixConsole::~PosixConsole() {
  flushOutput();
}

void PosixConsole::flushOutput() {
  if (output_.hasPending()) {
    writeAll(outputFd_, output_.takePending());
  }
}

void PosixConsole::write(std::string_view text) {
  output_.add(text);
}

void PosixConsole::writeError(std::string_view text) {
  flushOutput();
  writeAll(errorFd_, text);
}

void PosixConsole::clearScreen() {
  if (outputIsTerminal_) {
    // Cursor home, then erase the whole screen in the current colours.
    output_.clear(kClearScreen);
  }
}

bool PosixConsole::ensureKeyMode() {
  if (!terminal_.valid()) {
    return false;
  }
  if (!keyMode_) {
    keyMode_.emplace(terminal_.get());
  }
  if (!keyMode_->active()) {
    keyMode_.reset();
    return false;
  }
  return true;
}

void PosixConsole::redrawIfContinued() {
  if (savedTerminal.continued == 0) {
    return;
  }
  savedTerminal.continued = 0;
  if (outputIsTerminal_) {
    writeAll(outputFd_, std::string(kClearScreen) + output_.screen());
  }
  if (editing_) {
    writeAll(terminal_.get(), editor_->echoOfEntry());
  }
}

Key PosixConsole::readKey() {
  flushOutput();
  if (!ensureKeyMode()) {
    return Key::failed();
  }
  redrawIfContinued();
  TerminalReader bytes(terminal_.get(), [this] { redrawIfContinued(); });
  return keys_.next(bytes);
}

std::optional<HexEntry> PosixConsole::readToken() {
  flushOutput();
  if (!inputIsTerminal_) {
    // The terminal keeps its own settings while another input is waited
    // for, so that its signal characters work there as they always have.
    keyMode_.reset();
  }
  return input_.readToken();
}

std::size_t PosixConsole::editedInput(std::span<unsigned char> buffer) {
  if (released_.empty()) {
    const std::string line = editLine();
    released_.storage().assign(line.begin(), line.end());
  }
  return released_.handOut(buffer);
}

std::string PosixConsole::editLine() {
  if (!ensureKeyMode()) {
    return {};  // nothing can be read: the end of input
  }
  if (!editor_) {
    editor_.emplace(lineEditingKeysOf(keyMode_->ownSettings()));
  }
  editing_ = true;
  redrawIfContinued();
  std::string line = editPromptLine(*editor_, *this);
  editing_ = false;
  return line;
}

std::optional<unsigned char> PosixConsole::readByte() {
  TerminalReader bytes(terminal_.get(), [this] { redrawIfContinued(); });
  const TerminalBytes::Result typed = bytes.firstByte();
  if (typed.status != TerminalBytes::Status::Byte) {
    return std::nullopt;
  }
  return typed.byte;
}

void PosixConsole::echo(std::string_view text) {
  // On the terminal, as its own echo would be, never into standard output.
  writeAll(terminal_.get(), text);
}

RaiseOutcome PosixConsole::raise(PromptSignal signal) {
  return raiseToForegroundJob(signalNumberOf(signal));
}

void PosixConsole::redraw() {
  redrawIfContinued();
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

  // Each handler runs with the others held off, and with SIGTTOU blocked so
  // that its restore never stops the process.
  const sigset_t handlerMask = handledSignalsAndTtou();
  const auto install = [&handlerMask](int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handlerMask;
    action.sa_flags = flags;
    sigaction(signalNumber, &action, nullptr);
  };
  const auto installUnlessIgnored = [&install](int signalNumber, void (*handler)(int), int flags) {
    struct sigaction previous {};
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
      install(signalNumber, handler, flags);
    }
  };
  forEachEndingSignal([&installUnlessIgnored](int signalNumber) {
    installUnlessIgnored(signalNumber, restoreTerminalAndDie, SA_RESTART);
  });
  // Without SA_RESTART: a read cut short by a stop returns, and the screen is
  // drawn again before it waits on.
  installUnlessIgnored(SIGTSTP, stopWithTerminalRestored, 0);
  install(SIGCONT, takeBackTerminal, 0);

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

}  // namespace cuepick
