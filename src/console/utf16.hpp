#pragma once

// The shape of UTF-16 that both its decoders need, the one for marked files
// and the one for the Windows console's key records: the two halves of a
// surrogate pair, the character they make together, and the units turned
// into UTF-8.

#include <utility>
#include <vector>

#include "utf8.hpp"

namespace cuepick::utf16 {

// U+FFFD, the replacement character: what stands for a half without its
// partner, as decoders do.
inline constexpr char32_t kReplacementCodePoint = 0xFFFD;

constexpr bool isFirstHalf(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool isSecondHalf(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The character beyond U+FFFF that a first and a second half make.
constexpr char32_t combine(char16_t first, char16_t second) {
  const char32_t high = char32_t{first} - char32_t{0xD800};
  const char32_t low = char32_t{second} - char32_t{0xDC00};
  return char32_t{0x10000} + (high << 10U) + low;
}

// Turns UTF-16 code units into UTF-8, one unit at a time, so that the two
// halves of a surrogate pair may arrive in different reads. A half without
// its partner becomes U+FFFD.
class ToUtf8 {
 public:
  // Appends what `unit` completes to `bytes`; nothing for a first half.
  void put(char16_t unit, std::vector<unsigned char>& bytes) {
    if (firstHalf_ != 0) {
      const char16_t first = std::exchange(firstHalf_, 0);
      if (isSecondHalf(unit)) {
        utf8::append(combine(first, unit), bytes);
        return;
      }
      utf8::append(kReplacementCodePoint, bytes);
    }
    if (isFirstHalf(unit)) {
      firstHalf_ = unit;
    } else if (isSecondHalf(unit)) {
      utf8::append(kReplacementCodePoint, bytes);
    } else {
      utf8::append(unit, bytes);
    }
  }

  // The text ends here: a first half still waiting becomes U+FFFD.
  void finish(std::vector<unsigned char>& bytes) {
    if (std::exchange(firstHalf_, 0) != 0) {
      utf8::append(kReplacementCodePoint, bytes);
    }
  }

 private:
  char16_t firstHalf_ = 0;
};

}  // namespace cuepick::utf16
