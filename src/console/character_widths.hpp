#pragma once

namespace cuepick {

// A combining mark: a terminal draws it on the character before it.
bool isCombiningMark(char32_t c);
// A format character or another that a terminal shows as nothing at all
// (U+200B, U+FEFF, U+00AD, the bidi controls, the variation selectors…).
bool isInvisible(char32_t c);
// A blank that does not separate numbers: a space other than U+0020
// (U+00A0, U+2000…, U+3000) or the braille blank, shown as an empty cell.
bool isBlank(char32_t c);
// Whether terminals agree on the cells a character takes: it is assigned in
// the table's Unicode version, and its width is not in dispute (the Hangul
// medial vowels and final consonants take none in some terminals and one in
// others).
bool hasCertainCells(char32_t c);

// How many columns a terminal gives a character: 2 for East Asian wide and
// fullwidth ones, 0 for combining marks and invisible characters, 1 for the
// rest.
int columnsOf(char32_t c);

}  // namespace cuepick
