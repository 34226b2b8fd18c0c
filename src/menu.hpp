#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "console/console.hpp"
#include "rom/rom_image.hpp"

namespace cuepick {

using RomOpener = std::function<std::unique_ptr<RomImage>(const std::string& path)>;

// The program: checks the command line (program name first), opens the ROM
// image named by the first argument and runs the menu. Returns the exit status.
int runCuepick(std::span<const std::string> arguments, Console& console, const RomOpener& openRom);

// Shows the menu and dispatches keys until the user quits (status 0) or the
// key source fails for good (status 1).
int runMenu(Console& console, RomImage& rom);

}  // namespace cuepick
