#include "platform/windows/key_mode.hpp"

#include <atomic>

namespace cuepick {
namespace {

// What the console control handler needs to give the console input its own
// mode back. Set only by KeyMode; the handler runs on a thread of its
// own, so `active` is stored last and read first.
struct SavedConsoleMode {
  std::atomic<HANDLE> input{INVALID_HANDLE_VALUE};
  std::atomic<DWORD> mode{0};
  std::atomic<bool> active{false};
};
SavedConsoleMode savedConsoleMode;

}  // namespace

BOOL WINAPI restoreConsoleModeOnControlEvent(DWORD /*event*/) {
  if (savedConsoleMode.active.load(std::memory_order_acquire)) {
    SetConsoleMode(savedConsoleMode.input.load(std::memory_order_relaxed),
                   savedConsoleMode.mode.load(std::memory_order_relaxed));
  }
  return FALSE;
}

KeyMode::KeyMode(HANDLE consoleInput) : input_(consoleInput) {
  if (GetConsoleMode(input_, &own_) == FALSE) {
    return;
  }
  // Without processed input Ctrl+C is a key record, not the end of the
  // program; without line input and echo the console keeps its hands off
  // the prompt's line; without terminal input a cursor key is one record,
  // not an escape sequence whose last byte would read as a letter.
  const DWORD keyMode =
      own_ & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                 ENABLE_VIRTUAL_TERMINAL_INPUT);
  savedConsoleMode.input.store(input_, std::memory_order_relaxed);
  savedConsoleMode.mode.store(own_, std::memory_order_relaxed);
  savedConsoleMode.active.store(true, std::memory_order_release);
  if (SetConsoleMode(input_, keyMode) == FALSE) {
    savedConsoleMode.active.store(false, std::memory_order_release);
    return;
  }
  active_ = true;
}

KeyMode::~KeyMode() {
  if (active_) {
    SetConsoleMode(input_, own_);
    savedConsoleMode.active.store(false, std::memory_order_release);
  }
}

}  // namespace cuepick
