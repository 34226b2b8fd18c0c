#pragma once

#include <cstdint>

namespace cuepick {

// The value of one character of a hex entry: 0 to 15 for the sixteen hex
// digits (either case), the character's own code for every other byte.
std::uint8_t hexDigitValue(unsigned char ch);

// The music byte for the first two characters of an entry. Nothing is
// rejected: a one-character entry passes 0 as `second`, so "7" gives 0x70.
std::uint8_t decodeHexEntry(unsigned char first, unsigned char second);

}  // namespace cuepick
