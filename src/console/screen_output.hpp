#pragma once

// Console output held until the next wait for input, so that a screen
// (clearing, menu, prompt) reaches the console in one write, and the record
// of what the screen shows since it was last cleared, to draw it again.

#include <string>
#include <string_view>

namespace cuepick {

class ScreenOutput {
 public:
  // Without `recordsScreen` (output that is no console) nothing is kept for
  // drawing again.
  explicit ScreenOutput(bool recordsScreen) : recordsScreen_(recordsScreen) {}

  void add(std::string_view text) {
    pending_ += text;
    if (recordsScreen_) {
      screen_ += text;
    }
  }
  // The screen is cleared, by `clearing` written with the rest or by the
  // caller once what is held has been written.
  void clear(std::string_view clearing = {}) {
    pending_ += clearing;
    screen_.clear();
  }
  bool hasPending() const { return !pending_.empty(); }
  // What is held, handed over once.
  std::string takePending() {
    std::string taken;
    taken.swap(pending_);
    return taken;
  }
  const std::string& screen() const { return screen_; }

 private:
  bool recordsScreen_;
  std::string pending_;
  std::string screen_;
};

}  // namespace cuepick
