/*
 * Sets a console mode for an object's lifetime, keeping the earlier mode in atomics so that a
 * control handler's thread can set it back too.
 */
#include "platform/windows/held_console_mode.hpp"

namespace cuepick {

void SavedConsoleMode::keep(HANDLE console, DWORD mode) {
  console_.store(console, std::memory_order_relaxed);
  mode_.store(mode, std::memory_order_relaxed);
  // Pairs with the acquire in giveBack(): a handler that sees true also sees both stores above.
  held_.store(true, std::memory_order_release);
}

void SavedConsoleMode::forget() {
  held_.store(false, std::memory_order_release);
}

void SavedConsoleMode::giveBack() const {
  if (held_.load(std::memory_order_acquire)) {
    SetConsoleMode(console_.load(std::memory_order_relaxed), mode_.load(std::memory_order_relaxed));
  }
}

HeldConsoleMode::HeldConsoleMode(SavedConsoleMode& saved, HANDLE console, DWORD found, DWORD mode)
    : saved_(saved), console_(console), found_(found) {
  // Kept before the mode is set: a control event may come at any moment.
  saved_.keep(console_, found_);
  held_ = SetConsoleMode(console_, mode) != FALSE;
  if (!held_) {
    saved_.forget();
  }
}

HeldConsoleMode::~HeldConsoleMode() {
  if (held_) {
    SetConsoleMode(console_, found_);
    // Forgotten only once the mode is back: an event in between merely sets `found_` again.
    saved_.forget();
  }
}

}  // namespace cuepick
