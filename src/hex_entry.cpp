#include "hex_entry.hpp"

namespace cuepick {

std::uint8_t hexDigitValue(unsigned char ch) {
  if (ch >= '0' && ch <= '9') {
    return static_cast<std::uint8_t>(ch - '0');
  }
  if (ch >= 'A' && ch <= 'F') {
    return static_cast<std::uint8_t>(ch - 'A' + 10);
  }
  if (ch >= 'a' && ch <= 'f') {
    return static_cast<std::uint8_t>(ch - 'a' + 10);
  }
  return ch;
}

std::uint8_t decodeHexEntry(unsigned char first, unsigned char second) {
  // Both digit values are added at full width before the low eight bits are
  // kept, so a non-hex second character carries into the high digit.
  const unsigned value = hexDigitValue(first) * 16U + hexDigitValue(second);
  return static_cast<std::uint8_t>(value % 256U);
}

}  // namespace cuepick
