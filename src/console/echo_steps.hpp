#pragma once

// The line editor's echo taken apart for a console that is driven by calls
// rather than by terminal sequences: the text to write, and the cursor
// movements and erasing that the editor writes as sequences.

#include <string_view>
#include <vector>

namespace cuepick {

struct EchoStep {
  enum class Kind {
    Text,         // `text`: characters, and carriage return, backspace and
                  // line feed as the console's own output does them
    CursorUp,     // `count` rows up, in the same column
    CursorDown,   // `count` rows down, in the same column
    CursorRight,  // `count` columns right, on the same row
    EraseBelow    // blanks from the cursor to the end of the screen
  };
  Kind kind = Kind::Text;
  std::string_view text;
  int count = 0;
  friend bool operator==(const EchoStep&, const EchoStep&) = default;
};

// The steps of `echo`, in order; they refer to its bytes. The sequences
// CSI n A, CSI n B, CSI n C (n absent: 1) and CSI J are steps; any other
// escape sequence is dropped, never shown as text.
std::vector<EchoStep> echoSteps(std::string_view echo);

}  // namespace cuepick
