#include "platform/windows/raw_mode.hpp"

namespace cuepick {
namespace {

// The console input's mode from before raw mode, while raw mode is on; set only by
// ConsoleRawMode.
SavedConsoleMode savedInputMode;

}  // namespace

BOOL WINAPI restoreConsoleModeOnControlEvent(DWORD /*event*/) {
  savedInputMode.giveBack();
  return FALSE;
}

ConsoleRawMode::ConsoleRawMode(HANDLE consoleInput) {
  DWORD found = 0;
  if (GetConsoleMode(consoleInput, &found) == FALSE) {
    return;
  }
  // Without processed input Ctrl+C is a key record, not the end of the
  // program; without line input and echo the console keeps its hands off
  // the prompt's line; without terminal input a cursor key is one record,
  // not an escape sequence whose last byte would read as a letter.
  const DWORD rawMode =
      found & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                  ENABLE_VIRTUAL_TERMINAL_INPUT);
  held_.emplace(savedInputMode, consoleInput, found, rawMode);
}

}  // namespace cuepick
