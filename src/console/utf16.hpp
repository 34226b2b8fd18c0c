#pragma once

// The shape of UTF-16 that both its decoders need, the one for marked files
// and the one for the Windows console's key records: the two halves of a
// surrogate pair and the character they make together.

namespace cuepick::utf16 {

// What stands for a half without its partner, as decoders do.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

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

}  // namespace cuepick::utf16
