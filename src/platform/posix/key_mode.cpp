#include "platform/posix/key_mode.hpp"

#include <cerrno>

#include "platform/posix/signals.hpp"

namespace cuepick {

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
  // A break neither flushes the keys typed ahead nor sends SIGINT: it
  // arrives as a NUL byte, a key like Ctrl+C.
  keyMode.c_iflag &= ~Flags{BRKINT};
#ifdef IUCLC
  keyMode.c_iflag &= ~Flags{IUCLC};  // capitals arrive as capitals
#endif
  keyMode.c_cc[VMIN] = 1;   // a read waits for one byte,
  keyMode.c_cc[VTIME] = 0;  // however long that takes
  return keyMode;
}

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

KeyMode::KeyMode(int terminalFd) : fd_(terminalFd) {
  for (;;) {
    // The settings a job in the background finds are another job's: they
    // are neither taken as the user's nor changed, even where the system
    // would let it (SIGTTOU ignored or held off).
    if (!awaitForeground(fd_)) {
      outcome_ = KeyModeOutcome::OutOfReach;
      return;
    }
    if (tcgetattr(fd_, &own_) != 0) {
      return;
    }
    const termios keyMode = keyModeOf(own_);
    keyModeApplying(fd_, own_, keyMode);
    // With signals let through: should the job be sent to the background
    // meanwhile, this stops it, and a signal can still end it then.
    // TCSANOW rather than TCSAFLUSH: keys typed ahead stay queued.
    const bool applied = tcsetattr(fd_, TCSANOW, &keyMode) == 0;
    const bool interrupted = !applied && errno == EINTR;
    keyModeApplied(applied);
    if (applied) {
      outcome_ = KeyModeOutcome::Held;
      return;
    }
    if (!interrupted) {
      return;
    }
    // Stopped and continued meanwhile: the terminal's own settings are read
    // again, once the job is in the foreground.
  }
}

KeyMode::~KeyMode() {
  if (outcome_ == KeyModeOutcome::Held) {
    keyModeEnded();
  }
}

}  // namespace cuepick
