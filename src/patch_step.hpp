#pragma once

#include <cstdint>

#include "console/console.hpp"
#include "rom/rom_image.hpp"

namespace cuepick {

// The patch step: prompt, read the hex entry, write its byte at `offset`,
// clear the screen. No entry (standard input ended before a token) and a
// failed write are told on the cleared screen, where the menu will be
// printed below it; in neither case is anything written elsewhere.
void patchSlot(Console& console, RomImage& rom, std::uint32_t offset);

}  // namespace cuepick
