#pragma once

// The screen of the terminal the program runs on, as a terminal emulator
// (libvterm) shows what the program writes, so that tests read the screen
// the way the user sees it rather than the byte stream.

#include <string>
#include <string_view>
#include <vector>

#include "emulated_terminal.hpp"

namespace cuepick::e2e {

class Screen {
 public:
  // Shown in each column of a character beyond ASCII: one that is East Asian
  // wide takes two, a combining mark none (it goes on the character before
  // it), any other one; a byte that is no UTF-8 shows as a character too.
  static constexpr char kNonAsciiPlaceholder = '?';

  explicit Screen(int rows = 24, int columns = 80);

  // What the program wrote, UTF-8, in pieces as they come.
  void feed(std::string_view bytes);

  // The rows with trailing blanks trimmed.
  std::vector<std::string> rows() const;
  // The rows joined with '\n', trailing empty rows dropped.
  std::string text() const;
  bool contains(std::string_view needle) const;

  // The terminal's window takes a new size: rows keep what they show up to
  // the new width (nothing is wrapped anew, as in xterm), and the rows that
  // no longer fit are those at the top, as long as the cursor's row stays.
  void resize(int rows, int columns);

  int cursorRow() const { return terminal_.cursorRow(); }
  int cursorColumn() const { return terminal_.cursorColumn(); }

 private:
  testing::EmulatedTerminal terminal_;
};

}  // namespace cuepick::e2e
