#include "platform/posix/raw_mode.hpp"

#include <cerrno>

#include "platform/posix/job_control.hpp"
#include "platform/posix/terminal_restore.hpp"

namespace cuepick {

termios rawModeOf(const termios& saved) {
  termios rawMode = saved;
  using Flags = tcflag_t;
  rawMode.c_lflag &= ~Flags{ECHO};    // the key is not shown
  rawMode.c_lflag &= ~Flags{ICANON};  // a key counts without Enter
  rawMode.c_lflag &= ~Flags{ISIG};    // Ctrl+C, Ctrl+Z and Ctrl+\ are keys, not signals
  rawMode.c_lflag &= ~Flags{IEXTEN};  // so are Ctrl+V and Ctrl+O
  rawMode.c_iflag &= ~Flags{IXON};    // and Ctrl+S and Ctrl+Q, not flow control
  rawMode.c_iflag &= ~Flags{ICRNL | INLCR | IGNCR};  // Enter arrives as sent
  rawMode.c_iflag &= ~Flags{ISTRIP};                 // all eight bits of a byte
  rawMode.c_iflag &= ~Flags{PARMRK};                 // a byte 0xFF arrives once, not doubled
  rawMode.c_iflag &= ~Flags{INPCK};                  // no byte is dropped or marked for its parity
  // A break neither flushes the keys typed ahead nor sends SIGINT: it
  // arrives as a NUL byte, a key like Ctrl+C.
  rawMode.c_iflag &= ~Flags{BRKINT};
#ifdef IUCLC
  rawMode.c_iflag &= ~Flags{IUCLC};  // capitals arrive as capitals
#endif
  rawMode.c_cc[VMIN] = 1;   // a read waits for one byte,
  rawMode.c_cc[VTIME] = 0;  // however long that takes
  return rawMode;
}

LineEditingKeys lineEditingKeysOf(const termios& saved) {
  const auto character = [&saved](std::size_t index, bool on) -> std::optional<unsigned char> {
    const cc_t c = saved.c_cc[index];
    if (!on || c == _POSIX_VDISABLE) {
      return std::nullopt;
    }
    return static_cast<unsigned char>(c);
  };
  const auto has = [](tcflag_t flags, tcflag_t flag) { return (flags & flag) != 0; };
  const bool signals = has(saved.c_lflag, ISIG);
  const bool extended = has(saved.c_lflag, IEXTEN);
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
  keys.utf8 = has(saved.c_iflag, IUTF8);
#endif
  keys.echo = has(saved.c_lflag, ECHO);
  keys.echoControl = has(saved.c_lflag, ECHOCTL);
  keys.ignoreCarriageReturn = has(saved.c_iflag, IGNCR);
  keys.carriageReturnIsNewLine = has(saved.c_iflag, ICRNL);
  keys.newLineIsCarriageReturn = has(saved.c_iflag, INLCR);
  return keys;
}

HeldRawMode::HeldRawMode(int terminalFd) : fd_(terminalFd) {
  for (;;) {
    // The settings a job in the background finds are another job's: they
    // are neither taken as the user's nor changed, even where the system
    // would let it (SIGTTOU ignored or blocked).
    if (!awaitForeground(fd_)) {
      outcome_ = RawMode::Outcome::Orphaned;
      return;
    }
    if (tcgetattr(fd_, &saved_) != 0) {
      return;
    }
    const termios rawMode = rawModeOf(saved_);
    rawModeApplying(fd_, saved_, rawMode);
    // With signals let through: should the job be sent to the background
    // meanwhile, this stops it, and a signal can still end it then.
    // TCSANOW rather than TCSAFLUSH: keys typed ahead stay queued.
    const bool applied = tcsetattr(fd_, TCSANOW, &rawMode) == 0;
    const bool interrupted = !applied && errno == EINTR;
    rawModeApplied(applied);
    if (applied) {
      outcome_ = RawMode::Outcome::Held;
      return;
    }
    if (!interrupted) {
      return;
    }
    // Stopped and continued meanwhile: the saved terminal settings are read
    // again, once the job is in the foreground.
  }
}

bool HeldRawMode::stillHeld() const {
  termios now{};
  if (outcome_ != RawMode::Outcome::Held || tcgetattr(fd_, &now) != 0) {
    return true;
  }
  // The flags raw mode changes tell it from any settings a shell or stty
  // leaves.
  const termios rawMode = rawModeOf(saved_);
  return now.c_lflag == rawMode.c_lflag && now.c_iflag == rawMode.c_iflag;
}

void HeldRawMode::replaced() {
  if (outcome_ == RawMode::Outcome::Held) {
    rawModeReplaced();
    outcome_ = RawMode::Outcome::Refused;
  }
}

HeldRawMode::~HeldRawMode() {
  if (outcome_ == RawMode::Outcome::Held) {
    rawModeEnded();
  }
}

}  // namespace cuepick
