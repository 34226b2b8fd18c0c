#pragma once

// What the line editor asks of the screen, one step at a time: the text of
// the line and the moves and erasing around it. A terminal gets them as VT
// sequences (vt_sequences.hpp); the Windows console carries them out with
// its own calls.

#include <string>
#include <vector>

namespace cuepick {

struct DrawStep {
  enum class Kind {
    Text,            // `text`: shown characters only, no control character
    CarriageReturn,  // to the first column of the cursor's row
    Backspace,       // `count` columns back, on the same row
    NewLine,         // to the first column of the next row, scrolling at the bottom
    CursorUp,        // `count` rows up, in the same column
    CursorDown,      // `count` rows down, in the same column
    CursorRight,     // `count` columns right, on the same row
    EraseBelow       // blanks from the cursor to the end of the screen
  };
  Kind kind = Kind::Text;
  std::string text;
  int count = 0;
  // Text: its last cell is the row's last column. A terminal keeps the
  // cursor there until the next character (the pending wrap), and the step
  // after this one starts from there; a console that has moved its cursor
  // to the next row at once goes back over the wrap first, unless more text
  // follows.
  bool wrapPending = false;

  static DrawStep ofText(std::string text, bool wrapPending = false) {
    return {Kind::Text, std::move(text), 0, wrapPending};
  }
  static DrawStep of(Kind kind, int count = 0) { return {kind, {}, count, false}; }
  friend bool operator==(const DrawStep&, const DrawStep&) = default;
};

using DrawSteps = std::vector<DrawStep>;

}  // namespace cuepick
