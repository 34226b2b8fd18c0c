#pragma once

// The signal handlers and the terminal state they restore; the only
// process-wide state of the program lives behind these functions.

#include <termios.h>

#include <csignal>

#include "console/console_port.hpp"
#include "console/prompt.hpp"

namespace cuepick {

// Installs the handlers: every signal that would end the process gives the
// terminal its own settings back first, a stop (SIGTSTP, SIGTTIN, SIGTTOU)
// gives them back for as long as it lasts, a continue takes key mode up
// again in the foreground, and a continue or a change of the terminal's size
// asks for the screen to be drawn again. A signal the caller chose to ignore
// stays ignored, except SIGWINCH: its ignore would only hide resizes. A
// signal it held off is let through. SIGXFSZ is ignored, so that a write
// past the file size limit fails instead of ending the process.
//
// The signals that ask for a redraw (SIGCONT, SIGWINCH) are held off from
// then on, except during the waits for the terminal (maskWhileWaiting()), so
// that no request can come between a look for one and the wait.
void installSignalHandlers();

// The signal mask for a wait on the terminal: the one outside it, with the
// signals that ask for a redraw let in. Nothing before installSignalHandlers().
const sigset_t* maskWhileWaiting();

// Key mode as the handlers see it: about to be set on `fd` (to be restored
// to `own` should a signal come meanwhile), set or refused, and ended.
void rawModeApplying(int fd, const termios& saved, const termios& rawMode);
void rawModeApplied(bool applied);
void rawModeEnded();

// Returns once the process's job is in the foreground of `fd`, its
// controlling terminal; from the background the job waits for that stopped,
// as a read from there does. False when it cannot be stopped there (an
// orphaned process group).
bool awaitForeground(int fd);

// What asked for the screen to be drawn again since the last take: a
// continue, a change of the terminal's size, or nothing. The look alone
// (redrawRequested) leaves it for the take. Both are made with the
// requesting signals held off, as they are outside the waits.
bool redrawRequested();
RedrawRequest takeRedrawRequest();

// Sends the signal to the whole foreground job, as the terminal sends it.
// An interrupt or quit ends the program here; a suspend returns once the
// program is continued, or at once when the system dropped the stop.
RaiseOutcome raiseToForegroundJob(int signalNumber);

}  // namespace cuepick
