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
  return 0x10000 + ((char32_t{first} - 0xD800) << 10U) + (char32_t{second} - 0xDC00);
}

}  // namespace cuepick::utf16
