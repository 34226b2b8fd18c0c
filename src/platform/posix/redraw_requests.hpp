#pragma once

// The requests to draw the screen again that the signal handlers make: a
// continue, or a change of the terminal's size.

#include "console/console_port.hpp"

namespace cuepick {

// Made by the handlers of SIGCONT and SIGWINCH. Async-signal-safe.
void requestRedrawForContinue();
void requestRedrawForResize();

// What asked for the screen to be drawn again since the last take. The look
// alone (redrawRequested) leaves it for the take. Both are made with the
// signals that ask for a redraw blocked, as they are outside the waits.
bool redrawRequested();
RedrawRequest takeRedrawRequest();

}  // namespace cuepick
