#pragma once

// Bytes made ahead of the reader that takes them, handed out in order into
// whatever buffer the reader brings.

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace cuepick {

class PendingBytes {
 public:
  bool empty() const { return next_ == bytes_.size(); }
  // Where new bytes go; they are handed out after those already waiting.
  std::vector<unsigned char>& storage() { return bytes_; }

  // Moves as many waiting bytes as fit into `buffer`; how many it moved.
  std::size_t handOut(std::span<unsigned char> buffer) {
    const std::size_t count = std::min(buffer.size(), bytes_.size() - next_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(next_), count, buffer.begin());
    next_ += count;
    if (empty()) {
      bytes_.clear();
      next_ = 0;
    }
    return count;
  }

 private:
  std::vector<unsigned char> bytes_;
  std::size_t next_ = 0;
};

}  // namespace cuepick
