#pragma once

// How the prompt's line is shown, so that the screen shows exactly the
// entry: every character of it in cells of its own that can be seen, and
// that every terminal gives it alike. A character shown as itself keeps the
// combining marks on it; a combining mark with no character before it to go
// on is drawn on a dotted circle (U+25CC); a control character as ^X, an
// 8-bit control as <85> or <U+0085>; by its code point (<U+200B>) a format
// or other invisible character, a blank that separates nothing (U+00A0…),
// a character whose cells terminals disagree on or that is unassigned in the
// width table's Unicode version, and one wider than the screen; a tab as
// blanks up to the next tab stop and the other white space that ends a
// number (line feed, vertical tab, form feed, carriage return) as a blank;
// a broken UTF-8 sequence as U+FFFD. Only the screen shows these forms: the
// entry's bytes are never changed.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cell_widths.hpp"

namespace cuepick {

// One character of the line as the editor moves over it and erases it (a
// character with its combining marks, a control character, a broken UTF-8
// sequence…), with what is written for it.
struct ShownCharacter {
  std::size_t begin = 0;  // in the pending token and the entry, one after the other
  std::size_t end = 0;
  std::string text;  // what is written for it
  int columns = 1;   // the columns it takes
  // The columns of its first cell; the columns after it are cells of one
  // column each, which the screen's right edge may split from it: the
  // bytes of a stand-in or of blanks, or combining marks that the console
  // gives cells of their own.
  int firstColumns = 1;
  friend bool operator==(const ShownCharacter&, const ShownCharacter&) = default;
};

// The characters of the line: the pending token (what the last line left
// for this entry) and then the entry, which starts a character of its own.
// `utf8`: the terminal takes a character as a UTF-8 sequence, else as one
// byte. `startColumn`: where the line starts, for the tab stops. `width`:
// the screen's width in columns (0 or less: unknown), which a character
// shown as itself must fit in. The columns of what is written beyond ASCII
// come from `widths`.
std::vector<ShownCharacter> renderLine(std::string_view pendingToken, std::string_view entry,
                                       bool utf8, int startColumn, int width, CellWidths& widths);

// The same in steps, into a vector that keeps its room from line to line:
// the pending token's characters replace what `characters` held; then the
// entry's characters from its byte `from` on (a character's start) replace
// those `characters` holds from there on. The characters before `from`
// stay as they are: they are what the entry renders to up to there.
void renderPendingToken(std::string_view pendingToken, bool utf8, int startColumn, int width,
                        CellWidths& widths, std::vector<ShownCharacter>& characters);
void renderEntryFrom(std::string_view entry, std::size_t from, std::size_t prefixLength, bool utf8,
                     int startColumn, int width, CellWidths& widths,
                     std::vector<ShownCharacter>& characters);

// The columns a terminal gives a shown character by the built-in table:
// those of its first character (the marks on it take none).
class TableCellWidths final : public CellWidths {
 public:
  int columnsOf(std::string_view shown) override;
};

// A place on the screen, rows counted from the line's first row.
struct ScreenPlace {
  int row = 0;
  int column = 0;
  friend bool operator==(const ScreenPlace&, const ScreenPlace&) = default;
};

// Where the characters of a line land on a screen `width` columns wide
// when written from `startColumn` on, as a terminal places them: a
// character written in the last column leaves the cursor there until the
// next one, and a cell that does not fit in what is left of a row starts
// the next row.
struct LineLayout {
  std::vector<ScreenPlace> starts;  // each character's first column: the cursor on it
  ScreenPlace end;                  // the cursor after the last character
  bool wrapPending = false;         // the last column is written: the next character wraps
  friend bool operator==(const LineLayout&, const LineLayout&) = default;
};

LineLayout layOutLine(const std::vector<ShownCharacter>& characters, int width, int startColumn);
// Lays out the characters from `from` on again, after a change there;
// `layout` holds the places of the characters before it.
void layOutLineFrom(const std::vector<ShownCharacter>& characters, int width, int startColumn,
                    std::size_t from, LineLayout& layout);

}  // namespace cuepick
