#pragma once

// Drawing steps as the bytes a VT terminal (xterm, the Linux console, tmux,
// a modern Windows terminal) takes for them.

#include <span>
#include <string>

#include "draw_step.hpp"

namespace cuepick {

// Appends the bytes of `steps` to `out`. A new line is a line feed: the
// terminal's output post-processing (ONLCR) puts the cursor at the row's
// start. A count of 0 or less moves nothing.
void appendVtSequences(std::span<const DrawStep> steps, std::string& out);

// The same, in a string of their own.
std::string vtSequencesOf(std::span<const DrawStep> steps);

}  // namespace cuepick
