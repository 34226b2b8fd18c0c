#pragma once

// The signal handlers and the terminal state they restore; the only
// process-wide state of the program lives behind these functions.

#include <termios.h>

#include <csignal>

#include "console/prompt.hpp"

namespace cuepick {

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

// Installs the handlers: every signal that would end the process gives the
// terminal its own settings back first, a stop (SIGTSTP, SIGTTIN, SIGTTOU)
// gives them back for as long as it lasts, a continue takes key mode up
// again in the foreground, and a continue or a change of the terminal's size
// has the screen drawn again. A signal the caller chose to ignore stays
// ignored; one it held off is let through. SIGXFSZ is ignored, so that a
// write past the file size limit fails instead of ending the process.
void installSignalHandlers();

// The signals after which the screen may have to be drawn again.
sigset_t screenSignals();

// Key mode as the handlers see it: about to be set on `fd` (to be restored
// to `own` should a signal come meanwhile), set or refused, and ended.
void keyModeApplying(int fd, const termios& own, const termios& keyMode);
void keyModeApplied(bool applied);
void keyModeEnded();

// Returns once the process's job is in the foreground of `fd`, its
// controlling terminal; from the background the job waits for that stopped,
// as a read from there does. False when it cannot be stopped there (an
// orphaned process group).
bool awaitForeground(int fd);

// The process was continued, or the terminal's size changed, since the last
// takeDrawAgain(): the screen is to be drawn again. The look alone leaves
// that for the next.
bool drawAgainSinceLastLook();
bool takeDrawAgain();

// Sends the signal to the whole foreground job, as the terminal sends it.
// An interrupt or quit ends the program here; a suspend returns once the
// program is continued, or at once when the system dropped the stop.
RaiseOutcome raiseToForegroundJob(int signalNumber);

}  // namespace cuepick
