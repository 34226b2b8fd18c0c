/*
 * Checks findMusicSlot with all 256 byte values and with the two keys not made from a byte.
 */
#include "music_slots.hpp"

#include <gtest/gtest.h>

namespace cuepick {
namespace {

TEST(FindMusicSlot, OnlyTheFiveLettersInEitherCaseSelectASlot) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const MusicSlot* slot = findMusicSlot(Key::ofByte(byte));
    if ((byte >= 'A' && byte <= 'E') || (byte >= 'a' && byte <= 'e')) {
      ASSERT_NE(slot, nullptr) << "byte " << b;
      // Clearing bit 0x20 folds lower case to upper: 'c', 0x63, becomes 0x43, 'C'.
      EXPECT_EQ(slot->letter, byte & ~0x20) << "byte " << b;
    } else {
      EXPECT_EQ(slot, nullptr) << "byte " << b;
    }
  }
  EXPECT_EQ(findMusicSlot(Key::other()), nullptr);
  EXPECT_EQ(findMusicSlot(Key::failed()), nullptr);
}

}  // namespace
}  // namespace cuepick
