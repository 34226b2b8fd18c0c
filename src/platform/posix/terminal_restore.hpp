#pragma once

// The signal handlers, and the saved terminal settings they give back: the
// terminal is never left in raw mode by a signal that ends or stops the
// process.

#include <termios.h>

namespace cuepick {

// Installs the handlers: every signal that would end the process gives the
// terminal its saved settings back first, a stop (SIGTSTP, SIGTTIN,
// SIGTTOU) gives them back for as long as it lasts, and a continue or a
// change of the terminal's size asks for the screen to be drawn again (after
// a continue, raw mode is taken again where that request is taken). A signal the
// caller chose to ignore stays ignored, except SIGWINCH: its ignore would
// only hide resizes. A signal the caller blocked is let through. SIGXFSZ is
// ignored, so that a write past the file size limit fails instead of
// ending the process.
//
// The signals that ask for a redraw (SIGCONT, SIGWINCH) are blocked from
// then on, except during the waits for the terminal (maskWhileWaiting()),
// so that no request can come between a look for one and the wait.
void installSignalHandlers();

// Raw mode as the handlers see it: about to be set on `fd` (the settings
// `saved` to be given back should a signal come meanwhile), set or
// refused, and ended.
void rawModeApplying(int fd, const termios& saved, const termios& rawMode);
void rawModeApplied(bool applied);
void rawModeEnded();
// Raw mode is no longer what the terminal holds, and the saved settings are
// not to be given back: someone else set the terminal while the program
// was stopped.
void rawModeReplaced();

}  // namespace cuepick
