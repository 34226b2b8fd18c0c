// The one process-wide terminal state of the program: what the signal
// handlers need to give the terminal its saved settings back when a signal
// ends or stops the process, and to take raw mode up again when a stop was
// dropped. After a continue, raw mode is taken again on the main path, from
// the settings the terminal has then (raw_mode.cpp).
//
// Async-signal safety: the handlers here, and the functions of the other
// files they call (stopFromHandler, requestRedrawFor…, restoreDefaultAction),
// call only functions that POSIX lists as async-signal-safe (tcgetattr,
// tcsetattr, tcgetpgrp, getpgrp, sigaction, sigemptyset, sigaddset,
// sigismember, sigprocmask, sigpending, raise, kill), and each handler
// saves errno on entry and restores it on return. They read and write
// `savedTerminal`: its state is a lock-free atomic; the rest of it is
// written outside the handlers only while the state says that no handler
// reads it, or with the handled signals blocked, through the functions at
// the end of this file. The flags they set elsewhere are volatile
// sig_atomic_t. A handler changes the terminal's settings only while the
// process is in its foreground. Nothing here allocates, and nothing outside
// this file touches the state.

#include "platform/posix/terminal_restore.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/posix/job_control.hpp"
#include "platform/posix/redraw_requests.hpp"
#include "platform/posix/signal_sets.hpp"

namespace cuepick {
namespace {

// What the terminal holds, as far as the signal handlers are concerned.
enum TerminalState : int {
  kSavedSettings,  // the saved settings; nothing to give back
  kApplying,       // raw mode is being set: holds it if the settings say so
  kRawMode,
  kAway  // raw mode is wanted but was given up for a stop or the background
};

// What the signal handlers need to give the terminal its saved settings
// back and to take raw mode up again.
struct SavedTerminal {
  // Read first by every handler: `fd`, `saved` and `rawMode` are read only
  // in a state other than kSavedSettings, and written only in that one.
  std::atomic<int> state{kSavedSettings};
  int fd = -1;
  termios saved{};
  termios rawMode{};
};
SavedTerminal savedTerminal;
static_assert(std::atomic<int>::is_always_lock_free, "the handlers need a lock-free state");

// The following run in signal handlers, which block the handled signals,
// SIGTTOU among them: giving the settings back can then never stop the
// process.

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

// Raw mode back after a stop that the system dropped, unless the program
// now runs in the background, where the terminal belongs to another job.
void takeUpRawModeAgain() {
  const int state = savedTerminal.state.load();
  if (state != kRawMode && state != kAway) {
    return;
  }
  savedTerminal.state =
      inForeground() && tcsetattr(savedTerminal.fd, TCSANOW, &savedTerminal.rawMode) == 0 ? kRawMode
                                                                                          : kAway;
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

// A stop (Ctrl+Z at the prompt, kill -TSTP, -TTIN or -TTOU, or a read or a
// write the system stopped in the background): the shell gets the terminal
// back in its saved settings. Once continued, the settings are read again
// before the next key, as the user may have changed them meanwhile (stty);
// that is the continue's redraw request, taken on the main path.
extern "C" void stopWithTerminalRestored(int signalNumber) {
  const int savedErrno = errno;
  if (holdsRawMode() && restoreSavedSettings()) {
    savedTerminal.state = kAway;
  }
  if (!stopFromHandler(signalNumber)) {
    // The system dropped the stop (an orphaned process group): nothing
    // changed meanwhile, and no continue will ask for raw mode.
    takeUpRawModeAgain();
  }
  errno = savedErrno;
}

// Continued after any stop, also one that could not be caught (SIGSTOP),
// during which the shell may have set the terminal as it likes.
extern "C" void noteContinue(int /*signalNumber*/) {
  const int savedErrno = errno;
  requestRedrawForContinue();
  errno = savedErrno;
}

// The terminal's size changed: what the screen shows was laid out for
// another width.
extern "C" void noteResize(int /*signalNumber*/) {
  const int savedErrno = errno;
  requestRedrawForResize();
  errno = savedErrno;
}

}  // namespace

void installSignalHandlers() {
  // Each handler runs with the others blocked, SIGTTOU among them, so that
  // giving the settings back never stops the process.
  const sigset_t handled = handledSignals();
  // Blocked while the handlers are set: a signal that comes meanwhile
  // waits, and one whose ignore is given back is then dropped.
  sigset_t before;
  sigprocmask(SIG_BLOCK, &handled, &before);
  // Each handled signal is let through even when whoever started the
  // program blocked it: a continue that never arrives would leave the
  // terminal as the shell left it.
  sigset_t whileWaiting = before;
  // One call each: the handler set and the disposition it replaces told at
  // once. A signal the caller chose to ignore (nohup) gets its ignore back.
  const auto install = [&handled, &whileWaiting](int signalNumber, void (*handler)(int), int flags,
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
    sigdelset(&whileWaiting, signalNumber);
  };
  forEachEndingSignal([&install](int signalNumber) {
    install(signalNumber, restoreTerminalAndDie, SA_RESTART, true);
  });
  // Without SA_RESTART: a read cut short by a stop returns, and the screen is
  // drawn again before it waits on.
  for (const int signalNumber : kStopSignals) {
    install(signalNumber, stopWithTerminalRestored, 0, true);
  }
  install(SIGCONT, noteContinue, 0, false);
  // Its default action is to do nothing, so an inherited ignore would only
  // hide the resizes.
  install(SIGWINCH, noteResize, SA_RESTART, false);

  // A write past the file size limit then fails and is reported instead of
  // ending the process.
  static_cast<void>(signal(SIGXFSZ, SIG_IGN));

  // The redraw signals come in only during the waits for the terminal.
  sigset_t outsideWaits = whileWaiting;
  for (const int signalNumber : kRedrawSignals) {
    sigaddset(&outsideWaits, signalNumber);
  }
  setSignalMasks(outsideWaits, whileWaiting);
  sigprocmask(SIG_SETMASK, &outsideWaits, nullptr);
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

void rawModeReplaced() {
  savedTerminal.state = kSavedSettings;
}

void rawModeEnded() {
  const BlockedSignals blocked(handledSignals());
  if (savedTerminal.state.load() == kRawMode) {
    restoreSavedSettings();
  }
  savedTerminal.state = kSavedSettings;
}

}  // namespace cuepick
