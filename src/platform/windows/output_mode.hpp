#pragma once

// The console output's mode that the program's texts need.

#include <optional>

#include "platform/windows/held_console_mode.hpp"
#include "platform/windows/windows_api.hpp"

namespace cuepick {

// The console control handler an OutputMode adds while it is in effect:
// gives the console output the parent's mode back, then lets the handlers
// after it and the default action, ending the process, follow.
BOOL WINAPI restoreOutputModeOnControlEvent(DWORD event);

// Processed output (a line feed starts the next row at its left edge, a
// backspace steps back) and a wrap at the end of a row, on the console's
// screen, for as long as the object lives; the parent's other settings are
// kept. The mode the parent left comes back when the object goes, at
// restore() before the process is ended, and when a console control event
// (Ctrl+Break, the window closed) ends the process meanwhile.
class OutputMode {
 public:
  explicit OutputMode(HANDLE consoleOutput);
  OutputMode(const OutputMode&) = delete;
  OutputMode& operator=(const OutputMode&) = delete;
  ~OutputMode();

  // Gives the parent's mode back now; the object does nothing more.
  void restore();

 private:
  // Nothing when the console output tells no mode, or has the one needed.
  std::optional<HeldConsoleMode> held_;
};

}  // namespace cuepick
