#include "platform/windows/output_mode.hpp"

#include <atomic>

namespace cuepick {
namespace {

// What the console control handler needs to give the console output its
// mode back. The handler runs on a thread of its own, so `active` is stored
// last and read first.
struct SavedOutputMode {
  std::atomic<HANDLE> output{INVALID_HANDLE_VALUE};
  std::atomic<DWORD> mode{0};
  std::atomic<bool> active{false};
};
SavedOutputMode savedOutputMode;

}  // namespace

BOOL WINAPI restoreOutputModeOnControlEvent(DWORD /*event*/) {
  if (savedOutputMode.active.load(std::memory_order_acquire)) {
    SetConsoleMode(savedOutputMode.output.load(std::memory_order_relaxed),
                   savedOutputMode.mode.load(std::memory_order_relaxed));
  }
  return FALSE;
}

OutputMode::OutputMode(HANDLE consoleOutput) : output_(consoleOutput) {
  if (GetConsoleMode(output_, &own_) == FALSE) {
    return;
  }
  // Without the automatic return a line feed only moves down, and each line
  // of a text would start where the one before it ended.
  const DWORD needed =
      (own_ | static_cast<DWORD>(ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT)) &
      ~static_cast<DWORD>(DISABLE_NEWLINE_AUTO_RETURN);
  if (needed == own_) {
    return;
  }
  savedOutputMode.output.store(output_, std::memory_order_relaxed);
  savedOutputMode.mode.store(own_, std::memory_order_relaxed);
  savedOutputMode.active.store(true, std::memory_order_release);
  // Called before the handler that gives the input its mode back: the last
  // one added comes first.
  SetConsoleCtrlHandler(restoreOutputModeOnControlEvent, TRUE);
  active_ = true;
  if (SetConsoleMode(output_, needed) == FALSE) {
    restore();
  }
}

OutputMode::~OutputMode() {
  restore();
}

void OutputMode::restore() {
  if (!active_) {
    return;
  }
  active_ = false;
  SetConsoleMode(output_, own_);
  savedOutputMode.active.store(false, std::memory_order_release);
  SetConsoleCtrlHandler(restoreOutputModeOnControlEvent, FALSE);
}

}  // namespace cuepick
