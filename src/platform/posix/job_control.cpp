#include "platform/posix/job_control.hpp"

#include <unistd.h>

#include <csignal>

#include "console/prompt.hpp"
#include "platform/posix/signal_sets.hpp"

namespace cuepick {
namespace {

// Set by the stop handler when the stop it made was followed by a
// continue, rather than dropped.
volatile std::sig_atomic_t stoppedAndContinued = 0;

enum class StopWhom { ThisProcess, ProcessGroup };

// Stops with the signal's default action, the signal let through for that
// moment alone; true when the process was continued, which SIGCONT, blocked
// by the caller, tells by waiting. A stop the system dropped (an orphaned
// process group) leaves none. Async-signal-safe.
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
    // SIGCONT, blocked, then tells a stop that was continued from one that
    // was dropped.
    const BlockedSignals blocked(handledSignals());
    continued = stopByDefaultAction(SIGTTIN, StopWhom::ProcessGroup);
  }
  const sigset_t* const whileWaiting = maskWhileWaiting();
  if (continued && whileWaiting != nullptr) {
    // The continue's handler runs now, and its redraw request is the one
    // the caller takes.
    sigprocmask(SIG_SETMASK, whileWaiting, nullptr);
    sigprocmask(SIG_SETMASK, maskOutsideWaits(), nullptr);
  }
  return continued;
}

}  // namespace

bool stopFromHandler(int signalNumber) {
  if (!stopByDefaultAction(signalNumber, StopWhom::ThisProcess)) {
    return false;
  }
  stoppedAndContinued = 1;
  return true;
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

// The answer comes from the disposition and from the stop handler itself,
// never from the redraw request: a continue for another reason must not
// keep a line that the terminal would have dropped.
RaiseOutcome raiseToForegroundJob(int signalNumber) {
  struct sigaction disposition {};
  const bool ignored =
      sigaction(signalNumber, nullptr, &disposition) == 0 && disposition.sa_handler == SIG_IGN;
  stoppedAndContinued = 0;
  kill(0, signalNumber);
  return !ignored && stoppedAndContinued != 0 ? RaiseOutcome::Continued : RaiseOutcome::Ignored;
}

}  // namespace cuepick
