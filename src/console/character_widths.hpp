#pragma once

namespace cuepick {

// A combining mark: a terminal draws it on the character before it.
bool isCombiningMark(char32_t c);
// A format character or another that a terminal shows as nothing at all
// (U+200B, U+FEFF, U+00AD, the bidi controls, the variation selectors…).
bool isInvisible(char32_t c);

// How many columns a terminal gives a character: 2 for East Asian wide and
// fullwidth ones, 0 for combining marks and invisible characters, 1 for the
// rest.
int columnsOf(char32_t c);

}  // namespace cuepick
