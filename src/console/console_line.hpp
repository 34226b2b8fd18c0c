#pragma once

// The lines the program edits at a terminal or a console, handed on as the
// bytes the token reader splits; at the Windows console, with its own end
// of input.

#include <functional>
#include <string>
#include <string_view>

#include "token_reader.hpp"

namespace cuepick {

// Edits the next line: the line as released, in UTF-8; empty at the end of
// input or once nothing can be read. `pendingToken` is the token reader's
// (see TokenReader::Fill): the start of the entry this line goes on with.
using LineRead = std::function<std::string(std::string_view pendingToken)>;

// The edited lines as one stream; an empty line is an end of the input, and
// the lines after it are read on.
TokenReader::Fill editedLineFill(LineRead read);

// The Windows console's lines as one stream. A line that starts with Ctrl+Z
// (the character 26) is an end of the input, as the C runtime has it; the
// rest of that line goes with it, and the lines after it are read on.
TokenReader::Fill consoleLineFill(LineRead read);

}  // namespace cuepick
