#pragma once

// Job control: stopping, being continued, and waiting for the terminal's
// foreground, as a shell's jobs do.

#include "console/prompt.hpp"

namespace cuepick {

// Stops the process as `signalNumber`'s default action would, from that
// signal's handler; it returns once the process is continued (true), or at
// once when the system dropped the stop (false). Async-signal-safe.
bool stopFromHandler(int signalNumber);

// Returns once the process's job is in the foreground of `fd`, its
// controlling terminal; from the background the job waits for that
// stopped, as a read from there does. False when it cannot be stopped there
// (an orphaned process group).
bool awaitForeground(int fd);

// Sends the signal to the whole foreground job, as the terminal sends it.
// An interrupt or quit ends the program here; a suspend returns once the
// program is continued, or at once when the system dropped the stop.
RaiseOutcome raiseToForegroundJob(int signalNumber);

}  // namespace cuepick
