#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.hpp"

namespace cuepick {

// One front-end screen whose music byte can be changed.
struct MusicSlot {
  char letter;             // upper-case menu letter; the lower case selects it too
  std::string_view label;  // the screen's name in the menu
  std::uint32_t offset;    // absolute file offset of the music byte (no header assumed)
};

// In menu order. The offsets are not sorted; A and C lie 99 bytes apart.
inline constexpr std::array<MusicSlot, 5> kMusicSlots{{
    {'A', "Gas station screen, fading in", 318923},  // 0x4DDCB
    {'B', "Gas station screen, flashing", 62713},    // 0xF4F9
    {'C', "Title screen", 319022},                   // 0x4DE2E
    {'D', "File select/setup screen", 127562},       // 0x1F24A
    {'E', "Character naming interface", 129788},     // 0x1FAFC
}};

// The slot a menu key selects, matching either case; nullptr for any other key.
const MusicSlot* findMusicSlot(Key key);

}  // namespace cuepick
