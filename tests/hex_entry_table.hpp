#pragma once

// The music byte of every two-character entry, built apart from the decoder:
// a character's digit is what strtoul reads from it alone in base 16, and a
// character strtoul rejects counts with its own code. The first character is
// the high digit, the second the low one, and the byte keeps the low eight
// bits of the sum.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace cuepick::testing {

// What a character of an entry counts as.
inline unsigned entryDigit(unsigned char ch) {
  const char text[2] = {static_cast<char>(ch), '\0'};
  char* end = nullptr;
  const unsigned long digit = std::strtoul(text, &end, 16);
  return end == text + 1 ? static_cast<unsigned>(digit) : ch;
}

// Indexed by first * 256 + second.
using HexEntryTable = std::array<std::uint8_t, 256 * 256>;

inline const HexEntryTable& hexEntryTable() {
  static const HexEntryTable table = [] {
    HexEntryTable bytes{};
    for (std::size_t first = 0; first < 256; ++first) {
      const unsigned high = entryDigit(static_cast<unsigned char>(first));
      for (std::size_t second = 0; second < 256; ++second) {
        const unsigned low = entryDigit(static_cast<unsigned char>(second));
        bytes[first * 256 + second] = static_cast<std::uint8_t>((high * 16 + low) % 256);
      }
    }
    return bytes;
  }();
  return table;
}

}  // namespace cuepick::testing
