#pragma once

// Lines typed at a console that hands them out as UTF-16, turned into the
// UTF-8 bytes the token reader splits, so that a key gives the same byte
// whatever the console's code page.

#include <cstddef>
#include <functional>
#include <span>

#include "token_reader.hpp"

namespace cuepick {

// Reads UTF-16 code units typed at the console into the span: how many it
// stored, 0 when the console cannot be read.
using ConsoleUnitsRead = std::function<std::size_t(std::span<char16_t>)>;

// The console's lines as UTF-8. A line that starts with Ctrl+Z (the
// character 26) is an end of the input, as the C runtime has it; the rest of
// that line goes with it, and the lines after it are read on.
TokenReader::Fill consoleLineFill(ConsoleUnitsRead read);

}  // namespace cuepick
