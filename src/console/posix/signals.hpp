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
// terminal its own settings back first, a stop gives them back for as long
// as it lasts, and a continue takes key mode up again. A signal the caller
// chose to ignore stays ignored; SIGXFSZ is ignored, so that a write past the
// file size limit fails instead of ending the process.
void installSignalHandlers();

// The signals after which the screen is drawn again.
sigset_t stopAndContinue();

// Key mode as the handlers see it: about to be set on `fd` (to be restored
// to `own` should a signal come meanwhile), set or refused, and ended.
void keyModeApplying(int fd, const termios& own, const termios& keyMode);
void keyModeApplied(bool applied);
void keyModeEnded(int fd, const termios& own);

// The process was continued since the last takeContinued(); the look alone
// leaves that for the next.
bool continuedSinceLastLook();
bool takeContinued();

// Sends the signal to the whole foreground job, as the terminal sends it.
// An interrupt or quit ends the program here; a suspend returns once the
// program is continued, or at once when the system dropped the stop.
RaiseOutcome raiseToForegroundJob(int signalNumber);

}  // namespace cuepick
