#pragma once

namespace cuepick {

// How many columns a terminal gives a printable character: 2 for East Asian
// wide and fullwidth ones, 0 for combining marks (shown on the character
// before them), 1 for the rest.
int columnsOf(char32_t c);

}  // namespace cuepick
