#pragma once

// The line editor's drawing steps carried out on a console screen buffer
// with the console's own calls: no terminal sequence is written, so none
// can be lost on a console that does not understand it.

#include <span>

#include "console/draw_step.hpp"
#include "platform/windows/windows_api.hpp"

namespace cuepick {

class ConsoleDrawing {
 public:
  // `consoleOutput` is the screen buffer drawn on; it stays the caller's.
  explicit ConsoleDrawing(HANDLE consoleOutput) : console_(consoleOutput) {}

  // The steps in order. A write the console refuses drops the rest of the
  // steps.
  void draw(std::span<const DrawStep> steps);

 private:
  // A text step that ended in the row's last column left its wrap pending:
  // a terminal keeps the cursor in that column until the next character,
  // but the console has put it on the next row at once. The next step goes
  // back over the wrap first, unless it is more text.
  bool wrapPending_ = false;
  HANDLE console_;
};

}  // namespace cuepick
