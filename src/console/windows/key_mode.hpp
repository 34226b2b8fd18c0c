#pragma once

// Key mode on the console input, and its restore when a console control
// event ends the process.

#include "platform/windows/windows_api.hpp"

namespace cuepick {

// The console control handler (Ctrl+Break, Ctrl+C, the window closed): gives
// the console input its own mode back if a key was being read, then lets the
// default action end the process.
BOOL WINAPI restoreConsoleModeOnControlEvent(DWORD event);

// The console input in the mode a single key press is read in, for as long
// as the object lives: Ctrl+C is a key, not a signal, and keys arrive as key
// records rather than as terminal sequences. The console's own mode comes
// back when the object goes, and also when the process is ended meanwhile by
// a console control event.
class KeyMode {
 public:
  explicit KeyMode(HANDLE consoleInput);
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;
  ~KeyMode();

  bool active() const { return active_; }

 private:
  HANDLE input_;
  DWORD own_ = 0;
  bool active_ = false;
};

}  // namespace cuepick
