/*
 * Turns a key press into its menu slot by searching the table in order.
 */
#include "music_slots.hpp"

namespace cuepick {

const MusicSlot* findMusicSlot(Key key) {
  if (key.kind != Key::Kind::Byte) {
    return nullptr;
  }
  for (const MusicSlot& slot : kMusicSlots) {
    // For slot 'C' (67), adding 32 also accepts 'c' (99).
    if (key.byte == static_cast<unsigned char>(slot.letter) ||
        key.byte == static_cast<unsigned char>(slot.letter + ('a' - 'A'))) {
      return &slot;
    }
  }
  return nullptr;
}

}  // namespace cuepick
