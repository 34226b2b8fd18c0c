#pragma once

// The lines the program edits at the Windows console, handed on as the bytes
// the token reader splits, with the console's own end of input.

#include <functional>
#include <string>

#include "token_reader.hpp"

namespace cuepick {

// Edits the next line at the console: the line, ended by its line feed, in
// UTF-8; empty once the console cannot be read.
using ConsoleLineRead = std::function<std::string()>;

// The console's lines as one stream. A line that starts with Ctrl+Z (the
// character 26) is an end of the input, as the C runtime has it; the rest of
// that line goes with it, and the lines after it are read on.
TokenReader::Fill consoleLineFill(ConsoleLineRead read);

}  // namespace cuepick
