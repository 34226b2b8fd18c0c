/*
 * Prompts for a hex music number and writes the decoded byte at the given offset, reporting only
 * failures.
 */
#include "patch_step.hpp"

#include <system_error>

#include "hex_entry.hpp"

namespace cuepick {

void patchSlot(Console& console, RomImage& rom, std::uint32_t offset) {
  console.write("\nEnter the hex number of the music you want.\n");
  const std::optional<TokenStart> entry = console.readToken();

  std::error_code failure;
  if (entry) {
    // Entry "1F" gives 1 * 16 + 15 = 31.
    failure = rom.writeByte(offset, decodeHexEntry(entry->first, entry->second));
  }

  // Clearing comes before the messages, which would otherwise be wiped from a console screen.
  console.clearScreen();
  if (!entry) {
    console.write("No music number was entered; nothing was written.\n");
  } else if (failure) {
    console.write("The music byte could not be written.\n");
  }
}

}  // namespace cuepick
