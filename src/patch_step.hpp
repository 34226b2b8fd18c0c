#pragma once

#include <cstdint>

#include "console/console.hpp"
#include "rom/rom_image.hpp"

namespace cuepick {

enum class PatchOutcome {
  Written,     // the entered byte is in the file
  NoEntry,     // standard input ended before a token; nothing was written
  WriteFailed  // the byte could not be written; nothing was written elsewhere
};

// The patch step: prompt, read the hex entry, write its byte at `offset`,
// clear the screen. A failure is told on the cleared screen, where the menu
// will be printed below it.
PatchOutcome patchSlot(Console& console, RomImage& rom, std::uint32_t offset);

}  // namespace cuepick
