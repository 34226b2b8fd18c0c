#pragma once

// Console output held until the next wait for input, so that a screen
// (clearing, menu, prompt) reaches the console in one write, and the record
// of what the screen shows since it was last cleared, to draw it again.

#include <string>
#include <string_view>
#include <vector>

namespace cuepick {

// Output for the screen: blanked first when `clearFirst`, then the text.
struct ScreenPiece {
  bool clearFirst = false;
  std::string text;
  friend bool operator==(const ScreenPiece&, const ScreenPiece&) = default;
};

class ScreenOutput {
 public:
  // Without `recordsScreen` (output that is no console) nothing is kept for
  // drawing again.
  explicit ScreenOutput(bool recordsScreen) : recordsScreen_(recordsScreen) {}

  void add(std::string_view text) {
    addPending(text);
    if (recordsScreen_) {
      screen_ += text;
    }
  }
  // The screen is blanked before what follows.
  void clear() {
    pending_.push_back({true, {}});
    screen_.clear();
  }
  // A new screen starts below the last one, after `separator`, on a
  // terminal that cannot blank its screen.
  void separate(std::string_view separator) {
    addPending(separator);
    screen_.clear();
  }
  bool hasPending() const { return !pending_.empty(); }
  // What is held, in order, handed over once.
  std::vector<ScreenPiece> takePending() {
    std::vector<ScreenPiece> taken;
    taken.swap(pending_);
    return taken;
  }
  const std::string& screen() const { return screen_; }

 private:
  void addPending(std::string_view text) {
    if (pending_.empty()) {
      pending_.emplace_back();
    }
    pending_.back().text += text;
  }

  bool recordsScreen_;
  std::vector<ScreenPiece> pending_;
  std::string screen_;
};

}  // namespace cuepick
