#include "menu.hpp"

#include "music_slots.hpp"
#include "patch_step.hpp"

namespace cuepick {
namespace {

constexpr std::string_view kKeySourceFailed = "cuepick: no key can be read from the terminal.\n";

bool isQuitKey(Key key) {
  return key.kind == Key::Kind::Byte && (key.byte == 'Z' || key.byte == 'z');
}

// Prints the menu block.
void showMenu(Console& console) {
  std::string menu = "Choose what to alter by typing its letter.\n\n";
  for (const MusicSlot& slot : kMusicSlots) {
    menu += slot.letter;
    menu += ") ";
    menu += slot.label;
    menu += '\n';
  }
  menu += "Z) QUIT PROGRAM\n\n";
  console.write(menu);
}

}  // namespace

int runMenu(Console& console, RomImage& rom) {
  for (;;) {
    showMenu(console);
    const Key key = console.readKey();

    if (const MusicSlot* slot = findMusicSlot(key)) {
      console.clearScreen();
      patchSlot(console, rom, slot->offset);
      continue;
    }
    if (isQuitKey(key)) {
      console.write("Programmed by ravelin_mott. Press any key to quit.");
      // The user has asked to quit; a key source failing now changes nothing.
      console.readKey();
      return 0;
    }

    console.clearScreen();
    console.write("Unrecognized input.\n");
    if (key.kind == Key::Kind::Failed) {
      // No further key can arrive, so showing the menu again would spin.
      console.writeError(kKeySourceFailed);
      return 1;
    }
  }
}

int runCuepick(std::span<const std::string> arguments, Console& console, const RomOpener& openRom) {
  if (arguments.size() < 2) {
    console.write("Usage: cuepick rom.smc\n");
    console.write("Press any key to exit.");
    if (console.readKey().kind == Key::Kind::Failed) {
      console.writeError(kKeySourceFailed);
    }
    return 1;
  }

  // Further arguments are ignored.
  const std::unique_ptr<RomImage> rom = openRom(arguments[1]);
  if (!rom) {
    console.write("The filename you specified wasn't found.");
    if (console.ownsWindow()) {
      // Otherwise the window would close before the text can be read.
      console.readKey();
    }
    return 1;
  }
  return runMenu(console, *rom);
}

}  // namespace cuepick
