#pragma once

// The shape of UTF-8 that the key decoder and the line editor both need:
// which bytes continue a character and how many a lead byte announces.

namespace cuepick::utf8 {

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

}  // namespace cuepick::utf8
