#include "platform/windows/output_mode.hpp"

namespace cuepick {
namespace {

// The console output's mode from the parent while OutputMode is in effect.
SavedConsoleMode savedOutputMode;

}  // namespace

BOOL WINAPI restoreOutputModeOnControlEvent(DWORD /*event*/) {
  savedOutputMode.giveBack();
  return FALSE;
}

OutputMode::OutputMode(HANDLE consoleOutput) {
  DWORD found = 0;
  if (GetConsoleMode(consoleOutput, &found) == FALSE) {
    return;
  }
  // Without the automatic return a line feed only moves down, and each line
  // of a text would start where the one before it ended.
  const DWORD needed =
      (found | static_cast<DWORD>(ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT)) &
      ~static_cast<DWORD>(DISABLE_NEWLINE_AUTO_RETURN);
  if (needed == found) {
    return;
  }
  // Called before the handler that gives the input its mode back: the last
  // one added comes first.
  SetConsoleCtrlHandler(restoreOutputModeOnControlEvent, TRUE);
  held_.emplace(savedOutputMode, consoleOutput, found, needed);
  if (!held_->held()) {
    restore();
  }
}

OutputMode::~OutputMode() {
  restore();
}

void OutputMode::restore() {
  if (!held_) {
    return;
  }
  held_.reset();
  SetConsoleCtrlHandler(restoreOutputModeOnControlEvent, FALSE);
}

}  // namespace cuepick
