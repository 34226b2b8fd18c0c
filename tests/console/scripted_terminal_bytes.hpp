#pragma once

// Terminal bytes played back from a script, for the key decoder's tests and
// its fuzzer.

#include <chrono>
#include <cstddef>
#include <utility>
#include <vector>

#include "console/key_decoder.hpp"

namespace cuepick {

// Plays back a script on a clock of its own: a waiting followingByte() times
// out when the pause before the next byte is at least as long as the wait,
// using up that much of the pause; firstByte() waits as long as it takes.
class ScriptedTerminalBytes final : public TerminalBytes {
 public:
  // A script holds bytes and pauses; a pause of n milliseconds is held as -n.
  // At its end, a wait for a following byte fails when `failsAtEnd` holds
  // (the terminal is gone) and times out otherwise.
  explicit ScriptedTerminalBytes(std::vector<int> script, bool failsAtEnd = false)
      : script_(std::move(script)), failsAtEnd_(failsAtEnd) {}

  Result firstByte() override {
    ++firstCalls_;
    followingAtLastFirst_ = followingCalls_;
    deliveredAtLastFirst_ = delivered_;
    while (next_ < script_.size() && script_[next_] < 0) {
      ++next_;
    }
    if (next_ == script_.size()) {
      return {Status::Failed, 0};
    }
    const Result first = deliver();
    firstOfLastKey_ = first.byte;
    return first;
  }

  Result followingByte(std::chrono::milliseconds within) override {
    ++followingCalls_;
    int left = static_cast<int>(within.count());
    while (next_ < script_.size() && script_[next_] < 0) {
      const int paused = -script_[next_];
      if (paused >= left) {
        // What is left of the pause; a pause used up is gone, not a 0 byte.
        if (paused == left) {
          ++next_;
        } else {
          script_[next_] = -(paused - left);
        }
        return {Status::Timeout, 0};
      }
      left -= paused;
      ++next_;
    }
    if (next_ == script_.size()) {
      return {failsAtEnd_ ? Status::Failed : Status::Timeout, 0};
    }
    return deliver();
  }

  // Nothing but pauses is left.
  bool exhausted() const {
    for (std::size_t i = next_; i < script_.size(); ++i) {
      if (script_[i] >= 0) {
        return false;
      }
    }
    return true;
  }
  std::size_t delivered() const { return delivered_; }
  std::size_t firstCalls() const { return firstCalls_; }
  std::size_t followingCalls() const { return followingCalls_; }
  // The counts as they were when firstByte() was last called.
  std::size_t followingCallsAtLastFirst() const { return followingAtLastFirst_; }
  std::size_t deliveredAtLastFirst() const { return deliveredAtLastFirst_; }
  unsigned char lastByte() const { return last_; }
  // The byte the last firstByte() call delivered.
  unsigned char firstOfLastKey() const { return firstOfLastKey_; }

 private:
  Result deliver() {
    last_ = static_cast<unsigned char>(script_[next_++]);
    ++delivered_;
    return {Status::Byte, last_};
  }

  std::vector<int> script_;
  bool failsAtEnd_;
  std::size_t next_ = 0;
  std::size_t delivered_ = 0;
  std::size_t firstCalls_ = 0;
  std::size_t followingCalls_ = 0;
  std::size_t followingAtLastFirst_ = 0;
  std::size_t deliveredAtLastFirst_ = 0;
  unsigned char last_ = 0;
  unsigned char firstOfLastKey_ = 0;
};

}  // namespace cuepick
