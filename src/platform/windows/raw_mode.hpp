#pragma once

// Raw mode on the console input, and its restore when a console control
// event ends the process.

#include <optional>

#include "platform/windows/held_console_mode.hpp"
#include "platform/windows/windows_api.hpp"

namespace cuepick {

// The console control handler (Ctrl+Break, the window closed): gives the
// console input its own mode back if raw mode is on, then lets the default
// action end the process.
BOOL WINAPI restoreConsoleModeOnControlEvent(DWORD event);

// The console input in raw mode for as long as the object lives: every key
// is a key record, read by the program itself; Ctrl+C is a key, not a
// signal; the console edits and echoes nothing; a cursor key is one record,
// not a terminal sequence. Held from the first key to the end of the run,
// also while a redirected standard input is read (the console is watched
// then, and Ctrl+C must arrive as a key), so that no key typed ahead at the
// console meets its own mode. The console's own mode comes back when the
// object goes, and also when the process is ended meanwhile by a console
// control event.
class ConsoleRawMode {
 public:
  explicit ConsoleRawMode(HANDLE consoleInput);

  bool active() const { return held_ && held_->held(); }

 private:
  // Nothing when the console input tells no mode.
  std::optional<HeldConsoleMode> held_;
};

}  // namespace cuepick
