// The one process-wide state of the program: what the signal handlers need
// to give the terminal its own settings back when a signal ends or stops the
// process, and to take key mode up again when it is continued.
//
// Async-signal safety: the handlers here call only functions that POSIX
// lists as async-signal-safe (tcgetattr, tcsetattr, tcgetpgrp, getpgrp,
// sigaction, sigprocmask, sigpending, raise) and save and restore errno.
// They read and write `savedTerminal`, whose flags are volatile
// sig_atomic_t; everything else in it is changed outside the handlers only
// with the handled signals blocked, through the functions at the end of this
// file. A handler changes the terminal's settings only while the process is
// in its foreground. Nothing here allocates, and nothing outside this file
// touches the state.

#include "console/posix/signals.hpp"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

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
  // Set when the process is continued or the terminal's size changes: the
  // screen is to be drawn again.
  volatile std::sig_atomic_t drawAgain = 0;
  // Set by the stop handler when the stop it made was followed by a
  // continue, rather than dropped.
  volatile std::sig_atomic_t stoppedAndContinued = 0;
  int fd = -1;
  termios own{};
  termios keyMode{};
};
SavedTerminal savedTerminal;

// The stops that a terminal or job control sends; each is handled alike.
constexpr std::array kStopSignals{SIGTSTP, SIGTTIN, SIGTTOU};

// The signals whose handlers use the saved state.
sigset_t handledSignals() {
  sigset_t signals = screenSignals();
  forEachEndingSignal([&signals](int signalNumber) { sigaddset(&signals, signalNumber); });
  return signals;
}

// The following run in signal handlers, which hold the handled signals off,
// SIGTTOU among them: a restore can then never stop the process.

// The terminal belongs to this process's job. Its settings are changed
// only then, whatever SIGTTOU's disposition: from the background they are
// another job's.
bool inForeground() {
  return tcgetpgrp(savedTerminal.fd) == getpgrp();
}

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
  return inForeground() && tcsetattr(savedTerminal.fd, TCSANOW, &savedTerminal.own) == 0;
}

// Key mode back after a stop, unless the program now runs in the background,
// where the terminal belongs to another job.
void takeUpKeyModeAgain() {
  if (savedTerminal.state != kKeyMode && savedTerminal.state != kAway) {
    return;
  }
  savedTerminal.state =
      inForeground() && tcsetattr(savedTerminal.fd, TCSANOW, &savedTerminal.keyMode) == 0 ? kKeyMode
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

enum class StopWhom { ThisProcess, ProcessGroup };

// Stops with the signal's default action, the signal let through for that
// moment alone; true when the process was continued, which SIGCONT, held
// off by the caller, tells by waiting. A stop the system dropped (an
// orphaned process group) leaves none. Async-signal-safe.
bool stopByDefaultAction(int signalNumber, StopWhom whom) {
  struct sigaction kept {};
  restoreDefaultAction(signalNumber, &kept);
  sigset_t thisSignal;
  sigemptyset(&thisSignal);
  sigaddset(&thisSignal, signalNumber);
  sigprocmask(SIG_UNBLOCK, &thisSignal, nullptr);
  // Delivered, and the process stopped, before either call returns.
  static_cast<void>(whom == StopWhom::ThisProcess ? raise(signalNumber) : kill(0, signalNumber));
  sigprocmask(SIG_BLOCK, &thisSignal, nullptr);
  sigaction(signalNumber, &kept, nullptr);
  sigset_t waiting;
  return sigpending(&waiting) == 0 && sigismember(&waiting, SIGCONT) == 1;
}

// A stop (Ctrl+Z at the prompt, kill -TSTP, -TTIN or -TTOU, or a read or a
// write the system stopped in the background): the shell gets the terminal
// back in its own settings, and key mode returns when the program is
// continued in the foreground.
extern "C" void stopWithTerminalRestored(int signalNumber) {
  const int savedErrno = errno;
  if (holdsKeyMode() && restoreOwnSettings()) {
    savedTerminal.state = kAway;
  }

  if (stopByDefaultAction(signalNumber, StopWhom::ThisProcess)) {
    savedTerminal.stoppedAndContinued = 1;
  }

  // Continued, or the stop was dropped (an orphaned process group).
  takeUpKeyModeAgain();
  errno = savedErrno;
}

// Continued after any stop, also one that could not be caught (SIGSTOP),
// during which the shell may have reset the terminal.
extern "C" void takeBackTerminal(int /*signalNumber*/) {
  const int savedErrno = errno;
  takeUpKeyModeAgain();
  savedTerminal.drawAgain = 1;
  errno = savedErrno;
}

// The terminal's size changed: what the screen shows was laid out for
// another width.
extern "C" void noteResize(int /*signalNumber*/) {
  savedTerminal.drawAgain = 1;
}

// Stops the process group as the system stops a read from the background,
// with SIGTTIN at its default action for the moment, whatever the
// disposition this process was given: a process that waits for its
// terminal does so stopped, where job control shows it waiting for the
// terminal ("Stopped (tty input)") and brings it back with fg. False when
// the system dropped the stop, as it does in an orphaned process group,
// where no one could continue it.
bool stopAsBackgroundRead() {
  // SIGCONT, held off, then tells a stop that was continued from one that
  // was dropped.
  const BlockedSignals blocked(handledSignals());
  return stopByDefaultAction(SIGTTIN, StopWhom::ProcessGroup);
}

}  // namespace

// The signals after which the screen is drawn again.
sigset_t screenSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signalNumber : kStopSignals) {
    sigaddset(&signals, signalNumber);
  }
  sigaddset(&signals, SIGCONT);
  sigaddset(&signals, SIGWINCH);
  return signals;
}

void installSignalHandlers() {
  // Each handler runs with the others held off, SIGTTOU among them, so
  // that its restore never stops the process.
  const sigset_t handlerMask = handledSignals();
  // Let through even when whoever started the program held them off: a
  // continue that never arrives would leave the terminal as the shell left it.
  sigset_t installed;
  sigemptyset(&installed);
  const auto install = [&handlerMask, &installed](int signalNumber, void (*handler)(int),
                                                  int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handlerMask;
    action.sa_flags = flags;
    if (sigaction(signalNumber, &action, nullptr) == 0) {
      sigaddset(&installed, signalNumber);
    }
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
  for (const int signalNumber : kStopSignals) {
    installUnlessIgnored(signalNumber, stopWithTerminalRestored, 0);
  }
  install(SIGCONT, takeBackTerminal, 0);
  // The waits on the terminal end at any handled signal; nothing else needs
  // to see this one.
  installUnlessIgnored(SIGWINCH, noteResize, SA_RESTART);
  sigprocmask(SIG_UNBLOCK, &installed, nullptr);

  // A write past the file size limit then fails and is reported instead of
  // ending the process.
  static_cast<void>(signal(SIGXFSZ, SIG_IGN));
}

void keyModeApplying(int fd, const termios& own, const termios& keyMode) {
  const BlockedSignals blocked(handledSignals());
  savedTerminal.fd = fd;
  savedTerminal.own = own;
  savedTerminal.keyMode = keyMode;
  savedTerminal.state = kApplying;
}

void keyModeApplied(bool applied) {
  const BlockedSignals blocked(handledSignals());
  if (!applied) {
    savedTerminal.state = kOwnSettings;
  } else if (savedTerminal.state == kApplying) {
    savedTerminal.state = kKeyMode;
  }
}

void keyModeEnded() {
  const BlockedSignals blocked(handledSignals());
  if (savedTerminal.state == kKeyMode) {
    restoreOwnSettings();
  }
  savedTerminal.state = kOwnSettings;
}

bool awaitForeground(int fd) {
  for (;;) {
    const pid_t foreground = tcgetpgrp(fd);
    // Without an answer there is no job control to wait for.
    if (foreground == -1 || foreground == getpgrp()) {
      return true;
    }
    if (!stopAsBackgroundRead()) {
      return false;
    }
  }
}

bool drawAgainSinceLastLook() {
  return savedTerminal.drawAgain != 0;
}

bool takeDrawAgain() {
  const bool due = savedTerminal.drawAgain != 0;
  savedTerminal.drawAgain = 0;
  return due;
}

// The answer comes from the disposition and from the stop handler itself,
// never from `drawAgain`: a continue for another reason must not keep a line
// that the terminal would have dropped.
RaiseOutcome raiseToForegroundJob(int signalNumber) {
  struct sigaction disposition {};
  const bool ignored =
      sigaction(signalNumber, nullptr, &disposition) == 0 && disposition.sa_handler == SIG_IGN;
  savedTerminal.stoppedAndContinued = 0;
  kill(0, signalNumber);
  return !ignored && savedTerminal.stoppedAndContinued != 0 ? RaiseOutcome::Continued
                                                            : RaiseOutcome::Ignored;
}

}  // namespace cuepick
