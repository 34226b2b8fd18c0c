// The one process-wide state of the program: what the signal handlers need
// to give the terminal its own settings back when a signal ends or stops the
// process, to take key mode up again when it is continued, and to ask for
// the screen to be drawn again.
//
// Async-signal safety: the handlers here call only functions that POSIX
// lists as async-signal-safe (tcgetattr, tcsetattr, tcgetpgrp, getpgrp,
// sigaction, sigemptyset, sigaddset, sigismember, sigprocmask, sigpending,
// raise, kill), and each saves errno on entry and restores it on return.
// They read and write `savedTerminal`: its flags are volatile sig_atomic_t
// and its state a lock-free atomic; the rest of it is written outside the
// handlers only while the state says that no handler reads it, or with the
// handled signals blocked, through the functions at the end of this file. A
// handler changes the terminal's settings only while the process is in its
// foreground. Nothing here allocates, and nothing outside this file touches
// the state.

#include "platform/posix/signals.hpp"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace cuepick {
namespace {

// Every signal whose default action ends the process, with or without a
// core dump, and that can be caught. SIGXFSZ is ignored instead.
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
enum TerminalState : int {
  kSavedSettings,  // its own settings; nothing to restore
  kApplying,       // key mode is being set: holds it if the settings say so
  kRawMode,
  kAway  // key mode is wanted but was given up for a stop or the background
};

// What the signal handlers need to give the terminal its own settings back
// and to take key mode up again, and the redraw requests they make.
struct SavedTerminal {
  // Read first by every handler: `fd`, `own` and `keyMode` are read only in
  // a state other than kSavedSettings, and written only in that one.
  std::atomic<int> state{kSavedSettings};
  // Set when the process is continued, or the terminal's size changes: the
  // screen is to be drawn again.
  volatile std::sig_atomic_t continued = 0;
  volatile std::sig_atomic_t resized = 0;
  // Set by the stop handler when the stop it made was followed by a
  // continue, rather than dropped.
  volatile std::sig_atomic_t stoppedAndContinued = 0;
  int fd = -1;
  termios saved{};
  termios rawMode{};
};
SavedTerminal savedTerminal;
static_assert(std::atomic<int>::is_always_lock_free, "the handlers need a lock-free state");

// The signal masks set at start: the one outside the waits for the
// terminal, with the redraw signals held off, and the one during them.
struct SignalMasks {
  bool installed = false;
  sigset_t outsideWaits{};
  sigset_t whileWaiting{};
};
SignalMasks signalMasks;

// Holds the signals off for as long as it lives.
class BlockedSignals {
 public:
  explicit BlockedSignals(const sigset_t& signals) { sigprocmask(SIG_BLOCK, &signals, &previous_); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;
  ~BlockedSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_{};
};

// The stops that a terminal or job control sends; each is handled alike.
constexpr std::array kStopSignals{SIGTSTP, SIGTTIN, SIGTTOU};

// The signals that ask for the screen to be drawn again: held off outside
// the waits for the terminal. The stops are not among them: they act
// wherever the program is, a wait for a redirected input included.
constexpr std::array kRedrawSignals{SIGCONT, SIGWINCH};

// The signals whose handlers use the saved state.
sigset_t handledSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signalNumber : kRedrawSignals) {
    sigaddset(&signals, signalNumber);
  }
  for (const int signalNumber : kStopSignals) {
    sigaddset(&signals, signalNumber);
  }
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

bool holdsRawMode() {
  const int state = savedTerminal.state.load();
  if (state == kRawMode) {
    return true;
  }
  termios now{};
  return state == kApplying && tcgetattr(savedTerminal.fd, &now) == 0 &&
         now.c_lflag == savedTerminal.rawMode.c_lflag &&
         now.c_iflag == savedTerminal.rawMode.c_iflag;
}

bool restoreSavedSettings() {
  return inForeground() && tcsetattr(savedTerminal.fd, TCSANOW, &savedTerminal.saved) == 0;
}

// Key mode back after a stop, unless the program now runs in the background,
// where the terminal belongs to another job.
void takeUpRawModeAgain() {
  const int state = savedTerminal.state.load();
  if (state != kRawMode && state != kAway) {
    return;
  }
  savedTerminal.state =
      inForeground() && tcsetattr(savedTerminal.fd, TCSANOW, &savedTerminal.rawMode) == 0 ? kRawMode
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
  const int savedErrno = errno;
  if (holdsRawMode()) {
    restoreSavedSettings();
  }
  restoreDefaultAction(signalNumber);
  // Blocked until the handler returns, then delivered with its default action.
  static_cast<void>(raise(signalNumber));
  errno = savedErrno;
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
  if (holdsRawMode() && restoreSavedSettings()) {
    savedTerminal.state = kAway;
  }

  if (stopByDefaultAction(signalNumber, StopWhom::ThisProcess)) {
    savedTerminal.stoppedAndContinued = 1;
  }

  // Continued, or the stop was dropped (an orphaned process group).
  takeUpRawModeAgain();
  errno = savedErrno;
}

// Continued after any stop, also one that could not be caught (SIGSTOP),
// during which the shell may have reset the terminal.
extern "C" void takeBackTerminal(int /*signalNumber*/) {
  const int savedErrno = errno;
  takeUpRawModeAgain();
  savedTerminal.continued = 1;
  errno = savedErrno;
}

// The terminal's size changed: what the screen shows was laid out for
// another width.
extern "C" void noteResize(int /*signalNumber*/) {
  const int savedErrno = errno;
  savedTerminal.resized = 1;
  errno = savedErrno;
}

// Stops the process group as the system stops a read from the background,
// with SIGTTIN at its default action for the moment, whatever the
// disposition this process was given: a process that waits for its
// terminal does so stopped, where job control shows it waiting for the
// terminal ("Stopped (tty input)") and brings it back with fg. False when
// the system dropped the stop, as it does in an orphaned process group,
// where no one could continue it.
bool stopAsBackgroundRead() {
  bool continued = false;
  {
    // SIGCONT, held off, then tells a stop that was continued from one that
    // was dropped.
    const BlockedSignals blocked(handledSignals());
    continued = stopByDefaultAction(SIGTTIN, StopWhom::ProcessGroup);
  }
  if (continued && signalMasks.installed) {
    // The continue's handler runs now, with key mode taken up again, and
    // its redraw request is the one the caller takes.
    sigprocmask(SIG_SETMASK, &signalMasks.whileWaiting, nullptr);
    sigprocmask(SIG_SETMASK, &signalMasks.outsideWaits, nullptr);
  }
  return continued;
}

}  // namespace

void installSignalHandlers() {
  // Each handler runs with the others held off, SIGTTOU among them, so
  // that its restore never stops the process.
  const sigset_t handled = handledSignals();
  // Held off while the handlers are set: a signal that comes meanwhile
  // waits, and one whose ignore is given back is then dropped.
  sigset_t before;
  sigprocmask(SIG_BLOCK, &handled, &before);
  // Each handled signal is let through even when whoever started the
  // program held it off: a continue that never arrives would leave the
  // terminal as the shell left it.
  signalMasks.whileWaiting = before;
  // One call each: the handler set and the disposition it replaces told at
  // once. A signal the caller chose to ignore (nohup) gets its ignore back.
  const auto install = [&handled](int signalNumber, void (*handler)(int), int flags,
                                  bool keepIgnore) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handled;
    action.sa_flags = flags;
    struct sigaction previous {};
    if (sigaction(signalNumber, &action, &previous) != 0) {
      return;
    }
    if (keepIgnore && previous.sa_handler == SIG_IGN) {
      sigaction(signalNumber, &previous, nullptr);
      return;
    }
    sigdelset(&signalMasks.whileWaiting, signalNumber);
  };
  forEachEndingSignal([&install](int signalNumber) {
    install(signalNumber, restoreTerminalAndDie, SA_RESTART, true);
  });
  // Without SA_RESTART: a read cut short by a stop returns, and the screen is
  // drawn again before it waits on.
  for (const int signalNumber : kStopSignals) {
    install(signalNumber, stopWithTerminalRestored, 0, true);
  }
  install(SIGCONT, takeBackTerminal, 0, false);
  // Its default action is to do nothing, so an inherited ignore would only
  // hide the resizes.
  install(SIGWINCH, noteResize, SA_RESTART, false);

  // A write past the file size limit then fails and is reported instead of
  // ending the process.
  static_cast<void>(signal(SIGXFSZ, SIG_IGN));

  // The redraw signals come in only during the waits for the terminal.
  signalMasks.outsideWaits = signalMasks.whileWaiting;
  for (const int signalNumber : kRedrawSignals) {
    sigaddset(&signalMasks.outsideWaits, signalNumber);
  }
  signalMasks.installed = true;
  sigprocmask(SIG_SETMASK, &signalMasks.outsideWaits, nullptr);
}

const sigset_t* maskWhileWaiting() {
  return signalMasks.installed ? &signalMasks.whileWaiting : nullptr;
}

// Without blocking any signal: no handler reads the rest while the state is
// kSavedSettings, and the state changes last.
void rawModeApplying(int fd, const termios& saved, const termios& rawMode) {
  savedTerminal.fd = fd;
  savedTerminal.saved = saved;
  savedTerminal.rawMode = rawMode;
  std::atomic_signal_fence(std::memory_order_release);
  savedTerminal.state = kApplying;
}

// A stop and continue meanwhile may have moved the state on from
// kApplying: only that one becomes kRawMode.
void rawModeApplied(bool applied) {
  if (!applied) {
    savedTerminal.state = kSavedSettings;
    return;
  }
  int applying = kApplying;
  savedTerminal.state.compare_exchange_strong(applying, kRawMode);
}

void rawModeEnded() {
  const BlockedSignals blocked(handledSignals());
  if (savedTerminal.state.load() == kRawMode) {
    restoreSavedSettings();
  }
  savedTerminal.state = kSavedSettings;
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

bool redrawRequested() {
  return savedTerminal.continued != 0 || savedTerminal.resized != 0;
}

RedrawRequest takeRedrawRequest() {
  RedrawRequest request = RedrawRequest::None;
  if (savedTerminal.resized != 0) {
    savedTerminal.resized = 0;
    request = RedrawRequest::Resized;
  }
  if (savedTerminal.continued != 0) {
    savedTerminal.continued = 0;
    request = RedrawRequest::Continued;
  }
  return request;
}

// The answer comes from the disposition and from the stop handler itself,
// never from the redraw request: a continue for another reason must not keep a line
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
