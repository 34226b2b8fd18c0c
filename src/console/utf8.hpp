#pragma once

// The shape of UTF-8 that the decoders and the line editor need: which bytes
// continue a character, how many a lead byte announces, and a character's
// bytes.

#include <string_view>
#include <vector>

namespace cuepick::utf8 {

// U+FFFD, the replacement character, in its UTF-8 form.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

constexpr bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// How many continuation bytes a UTF-8 lead byte announces; 0 for a byte that
// cannot start a multi-byte character.
constexpr int continuationCount(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 1;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 2;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 3;
  }
  return 0;
}

// Appends the UTF-8 bytes of the character `code` to `bytes`.
inline void append(char32_t code, std::vector<unsigned char>& bytes) {
  const auto byte = [](char32_t bits) { return static_cast<unsigned char>(bits); };
  if (code < 0x80) {
    bytes.push_back(byte(code));
  } else if (code < 0x800) {
    bytes.push_back(byte(0xC0 | (code >> 6)));
    bytes.push_back(byte(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    bytes.push_back(byte(0xE0 | (code >> 12)));
    bytes.push_back(byte(0x80 | ((code >> 6) & 0x3F)));
    bytes.push_back(byte(0x80 | (code & 0x3F)));
  } else {
    bytes.push_back(byte(0xF0 | (code >> 18)));
    bytes.push_back(byte(0x80 | ((code >> 12) & 0x3F)));
    bytes.push_back(byte(0x80 | ((code >> 6) & 0x3F)));
    bytes.push_back(byte(0x80 | (code & 0x3F)));
  }
}

}  // namespace cuepick::utf8
