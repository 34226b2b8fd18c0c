#pragma once

// A small model of a VT-style terminal screen, fed with what a program writes
// to its terminal, so that tests read the screen the way the user sees it
// rather than the byte stream.

#include <string>
#include <string_view>
#include <vector>

namespace cuepick::e2e {

class Screen {
 public:
  // Shown in each column of a character beyond ASCII: a UTF-8 character
  // takes two columns when it is East Asian wide, none when it is a
  // combining mark, one otherwise, as in xterm; any other byte of 128 or
  // more takes one.
  static constexpr char kNonAsciiPlaceholder = '?';

  explicit Screen(int rows = 24, int columns = 80);

  // Interprets printable ASCII, CR, LF (scrolling at the bottom), BS, TAB,
  // cursor positioning and movement (CSI A B C D G H d f), erasing (CSI J and
  // CSI K); other control, CSI, OSC and escape sequences are swallowed.
  void feed(std::string_view bytes);

  // The rows with trailing blanks trimmed.
  std::vector<std::string> rows() const;
  // The rows joined with '\n', trailing empty rows dropped.
  std::string text() const;
  bool contains(std::string_view needle) const;

  // The terminal's window takes a new size, as xterm does it: rows keep
  // what they show up to the new width (nothing is wrapped anew), and the
  // rows that no longer fit are those at the top, as long as the cursor's
  // row stays.
  void resize(int rows, int columns);

  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }

 private:
  enum class State { Ground, Escape, EscapeIntermediate, Csi, Osc, OscEscape };

  void put(char c);
  void putNonAscii(unsigned char byte);
  void lineFeed();
  void performCsi(char final);
  int parameter(std::size_t index, int fallback) const;
  void eraseInDisplay(int mode);
  void eraseInLine(int mode);
  void clamp();

  int rowCount_;
  int columnCount_;
  std::vector<std::string> cells_;
  int row_ = 0;
  int column_ = 0;
  // Set after a character lands in the last column: the next one wraps.
  bool wrapPending_ = false;
  State state_ = State::Ground;
  std::string csiParameters_;
  // A UTF-8 character being read: its code point so far and the bytes to come.
  char32_t codePoint_ = 0;
  int continuationsLeft_ = 0;
};

}  // namespace cuepick::e2e
