/*
 * Carries out one edit from prompt to result: the entry's two characters become one byte, which
 * goes straight to the image, and the outcome picks the message.
 */
#include "patch_step.hpp"

#include <system_error>

#include "hex_entry.hpp"

namespace cuepick {

PatchOutcome patchSlot(Console& console, RomImage& rom, std::uint32_t offset) {
  console.write("\nEnter the hex number of the music you want.\n");
  const std::optional<TokenStart> entry = console.readToken();

  PatchOutcome outcome = PatchOutcome::NoEntry;
  if (entry) {
    const std::uint8_t music = decodeHexEntry(entry->first, entry->second);
    const std::error_code failure = rom.writeByte(offset, music);
    outcome = failure ? PatchOutcome::WriteFailed : PatchOutcome::Written;
  }

  // Clearing comes before the messages, or it would wipe them; a successful write prints nothing.
  console.clearScreen();
  if (outcome == PatchOutcome::NoEntry) {
    console.write("No music number was entered; nothing was written.\n");
  } else if (outcome == PatchOutcome::WriteFailed) {
    console.write("The music byte could not be written.\n");
  }
  return outcome;
}

}  // namespace cuepick
