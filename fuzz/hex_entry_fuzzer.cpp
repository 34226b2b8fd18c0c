// The hex entry decoding against a formula of its own: a character that
// strtoul reads as one base-16 digit has that value, any other byte its code.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "hex_entry.hpp"

namespace {

unsigned referenceDigit(unsigned char ch) {
  const char text[2] = {static_cast<char>(ch), '\0'};
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  return end == text + 1 ? static_cast<unsigned>(value) : ch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const unsigned char first = data[0];
  const unsigned char second = data[1];
  if (cuepick::hexDigitValue(first) != referenceDigit(first) ||
      cuepick::hexDigitValue(second) != referenceDigit(second)) {
    std::abort();
  }
  const unsigned expected = (referenceDigit(first) * 16 + referenceDigit(second)) & 0xFFU;
  if (cuepick::decodeHexEntry(first, second) != expected) {
    std::abort();
  }
  return 0;
}
