// The hex entry decoding against a table of every two-character entry built
// apart from the decoder, the digits read by strtoul (tests/hex_entry_table.hpp).

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "hex_entry.hpp"
#include "hex_entry_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const unsigned char first = data[0];
  const unsigned char second = data[1];
  if (cuepick::hexDigitValue(first) != cuepick::testing::entryDigit(first) ||
      cuepick::hexDigitValue(second) != cuepick::testing::entryDigit(second)) {
    std::abort();
  }
  if (cuepick::decodeHexEntry(first, second) !=
      cuepick::testing::hexEntryTable()[std::size_t{first} * 256 + second]) {
    std::abort();
  }
  return 0;
}
