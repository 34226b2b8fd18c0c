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
// file. Nothing here allocates, and nothing outside this file touches the
// state.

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

}  // namespace

// The signals after which the screen is drawn again.
sigset_t stopAndContinue() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTSTP);
  sigaddset(&signals, SIGCONT);
  return signals;
}

void installSignalHandlers() {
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

void keyModeEnded(int fd, const termios& own) {
  const BlockedSignals blocked(handledSignalsAndTtou());
  if (savedTerminal.state == kKeyMode) {
    tcsetattr(fd, TCSANOW, &own);
  }
  savedTerminal.state = kOwnSettings;
}

bool continuedSinceLastLook() {
  return savedTerminal.continued != 0;
}

bool takeContinued() {
  const bool continued = savedTerminal.continued != 0;
  savedTerminal.continued = 0;
  return continued;
}

// The answer comes from the disposition and from the stop handler itself,
// never from `continued`: a continue for another reason must not keep a line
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
