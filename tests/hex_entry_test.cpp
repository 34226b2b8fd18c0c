#include "hex_entry.hpp"

#include <gtest/gtest.h>

#include <cstddef>

#include "hex_entry_table.hpp"

namespace cuepick {
namespace {

TEST(HexDigitValue, MapsHexDigitsAndKeepsEveryOtherByte) {
  struct Case {
    unsigned char ch;
    std::uint8_t value;
  };
  // The edges of each digit range and their neighbours.
  const Case cases[] = {
      {'0', 0},   {'9', 9},   {'A', 10},    {'F', 15},    {'a', 10},    {'f', 15},
      {'/', '/'}, {':', ':'}, {'@', '@'},   {'G', 'G'},   {'`', '`'},   {'g', 'g'},
      {0, 0},     {' ', ' '}, {0x7F, 0x7F}, {0x80, 0x80}, {0xC1, 0xC1}, {0xFF, 0xFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hexDigitValue(c.ch), c.value) << "byte " << int{c.ch};
  }
}

TEST(DecodeHexEntry, CombinesHighAndLowDigitModulo256) {
  struct Case {
    const char* entry;  // the first two characters; a shorter entry ends in 0
    std::uint8_t music;
  };
  const Case cases[] = {
      {"00", 0x00},
      {"ff", 0xFF},
      {"FF", 0xFF},
      {"1f", 0x1F},
      {"1F", 0x1F},
      {"0a", 0x0A},
      {"A0", 0xA0},
      {"AF", 0xAF},
      {"af", 0xAF},
      {"aF", 0xAF},
      // A single character is the high digit.
      {"7", 0x70},
      {"9", 0x90},
      // A non-hex first character keeps only its low four bits...
      {"g", 0x70},
      {"G0", 0x70},
      // ...a non-hex second character adds its whole code and can carry.
      {"0G", 0x47},
      {"1z", 0x8A},
      {"zz", 0x1A},
  };
  for (const Case& c : cases) {
    const auto first = static_cast<unsigned char>(c.entry[0]);
    const auto second = static_cast<unsigned char>(c.entry[1]);
    EXPECT_EQ(decodeHexEntry(first, second), c.music) << "entry " << c.entry;
  }
}

// Every byte and every two-character entry against the table built apart
// from the decoder, its digits read by strtoul.
TEST(DecodeHexEntry, EveryEntryMatchesTheTableOfDigitsReadByStrtoul) {
  for (unsigned ch = 0; ch < 256; ++ch) {
    ASSERT_EQ(hexDigitValue(static_cast<unsigned char>(ch)),
              testing::entryDigit(static_cast<unsigned char>(ch)))
        << "byte " << ch;
  }
  const testing::HexEntryTable& table = testing::hexEntryTable();
  for (std::size_t first = 0; first < 256; ++first) {
    for (std::size_t second = 0; second < 256; ++second) {
      ASSERT_EQ(
          decodeHexEntry(static_cast<unsigned char>(first), static_cast<unsigned char>(second)),
          table[first * 256 + second])
          << "bytes " << first << " " << second;
    }
  }
}

TEST(DecodeHexEntry, HighBytesCountWithTheirOwnCode) {
  // 0xFF first keeps 0xF as the high digit; 0xFF second adds 0xFF: 0x1EF.
  EXPECT_EQ(decodeHexEntry(0xFF, 0xFF), 0xEF);
  EXPECT_EQ(decodeHexEntry('1', 0x80), 0x90);
}

}  // namespace
}  // namespace cuepick
