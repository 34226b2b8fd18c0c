/*
 * Turns terminal output, one byte at a time, into a grid of character cells plus a cursor. The
 * parser state lives in members, so an escape sequence or a UTF-8 character may be split between
 * two calls of feed. Text ends up in put, which with lineFeed handles wrapping and scrolling,
 * while a finished CSI sequence goes to performCsi, which moves the cursor or blanks cells. Cursor
 * moves are brought back inside the grid before the next byte, because put and the erasing methods
 * index cells unchecked.
 */
#include "screen.hpp"

#include <algorithm>

namespace cuepick::e2e {

// Both sizes must be at least 1: put writes to a cell without a check, and clamp needs an upper
// bound that is not negative.
Screen::Screen(int rows, int columns)
    : rowCount_(rows),
      columnCount_(columns),
      cells_(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), ' ')) {}

void Screen::feed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::Ground:
        if (byte == 0x1B) {
          state_ = State::Escape;
        } else if (byte == '\r') {
          column_ = 0;
          wrapPending_ = false;
        } else if (byte == '\n' || byte == '\v' || byte == '\f') {
          lineFeed();
        } else if (byte == '\b') {
          column_ = std::max(0, column_ - 1);
          wrapPending_ = false;
        } else if (byte == '\t') {
          // Tab stops are every 8 columns: from column 5 to 8, and from column 77 of 80 to 79, as
          // 80 would be outside the row.
          column_ = std::min(columnCount_ - 1, (column_ / 8 + 1) * 8);
          wrapPending_ = false;
        } else if (byte >= 0x80) {
          putNonAscii(byte);
        } else if (byte >= 0x20 && byte != 0x7F) {
          put(c);
        }
        break;
      case State::Escape:
        if (byte == '[') {
          csiParameters_.clear();
          state_ = State::Csi;
        } else if (byte == ']') {
          state_ = State::Osc;
        } else if (byte >= 0x20 && byte <= 0x2F) {
          state_ = State::EscapeIntermediate;
        } else {
          // The byte after ESC is consumed here, so a two-byte sequence such as ESC 7 leaves no
          // stray character on the screen.
          state_ = State::Ground;
        }
        break;
      case State::EscapeIntermediate:
        // Further intermediates keep the state; the first other byte ends the sequence and is
        // swallowed, like the B of ESC ( B.
        if (byte < 0x20 || byte > 0x2F) {
          state_ = State::Ground;
        }
        break;
      case State::Csi:
        if (byte >= 0x40 && byte <= 0x7E) {
          performCsi(c);
          state_ = State::Ground;
        } else if (byte >= 0x20 && byte <= 0x3F) {
          csiParameters_ += c;
        } else {
          state_ = State::Ground;
        }
        break;
      case State::Osc:
        if (byte == 0x07) {
          state_ = State::Ground;
        } else if (byte == 0x1B) {
          state_ = State::OscEscape;
        }
        break;
      case State::OscEscape:
        // An OSC string ends with BEL or with ESC and a backslash; after any other byte the string
        // goes on.
        state_ = byte == '\\' ? State::Ground : State::Osc;
        break;
    }
  }
}

namespace {

// The columns xterm gives a character, for the few ranges the tests type.
int columnsOf(char32_t c) {
  const auto within = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
  if (within(0x0300, 0x036F) || within(0x1AB0, 0x1AFF) || within(0x1DC0, 0x1DFF) ||
      within(0x20D0, 0x20FF) || within(0xFE20, 0xFE2F)) {
    return 0;
  }
  if (within(0x1100, 0x115F) || within(0x2E80, 0x303E) || within(0x3041, 0x33FF) ||
      within(0x3400, 0x4DBF) || within(0x4E00, 0x9FFF) || within(0xA000, 0xA4CF) ||
      within(0xAC00, 0xD7A3) || within(0xF900, 0xFAFF) || within(0xFE30, 0xFE4F) ||
      within(0xFF00, 0xFF60) || within(0xFFE0, 0xFFE6) || within(0x1F300, 0x1F64F) ||
      within(0x1F900, 0x1F9FF) || within(0x20000, 0x3FFFD)) {
    return 2;
  }
  return 1;
}

}  // namespace

void Screen::putNonAscii(unsigned char byte) {
  if ((byte & 0xC0) == 0x80 && continuationsLeft_ > 0) {
    codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
    if (--continuationsLeft_ == 0) {
      const int columns = columnsOf(codePoint_);
      // At column 79 of 80 both halves would not fit, so the first put below wraps and the
      // character starts the next row whole.
      if (columns == 2 && !wrapPending_ && column_ + 2 > columnCount_) {
        wrapPending_ = true;  // a wide character does not fit in the last column
      }
      for (int i = 0; i < columns; ++i) {
        put(kNonAsciiPlaceholder);
      }
    }
    return;
  }
  // A new lead byte or a stray byte abandons an unfinished character, which then draws nothing.
  continuationsLeft_ = 0;
  if (byte >= 0xC2 && byte <= 0xF4) {
    continuationsLeft_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    // The mask keeps the payload bits of the lead byte. For C3 A9 one byte is to come, the mask is
    // 0x1F and leaves 3, and the continuation makes it 3 * 64 + 0x29 = 0xE9.
    codePoint_ = byte & (0x3F >> continuationsLeft_);
    return;
  }
  put(kNonAsciiPlaceholder);
}

// Wrapping is put off until another character arrives, so a row filled to its last column and
// followed by CR LF moves down one row, not two.
void Screen::put(char c) {
  if (wrapPending_) {
    column_ = 0;
    lineFeed();
  }
  cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = c;
  if (column_ + 1 < columnCount_) {
    ++column_;
  } else {
    wrapPending_ = true;
  }
}

// Leaves the column alone, so a bare LF goes straight down; put resets the column itself before it
// wraps.
void Screen::lineFeed() {
  wrapPending_ = false;
  if (row_ + 1 < rowCount_) {
    ++row_;
    return;
  }
  // On the last row the text scrolls: the top row is lost, a blank one is added below, and the
  // cursor's row number stays.
  cells_.erase(cells_.begin());
  cells_.emplace_back(static_cast<std::size_t>(columnCount_), ' ');
}

// Finds a parameter by skipping `index` semicolons: in "12;40" index 1 gives 40. A missing, empty
// or zero parameter gives the fallback.
int Screen::parameter(std::size_t index, int fallback) const {
  // Private sequences (CSI ? ..., CSI > ...) carry no parameters we act on.
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = csiParameters_.find(';', start);
    if (start == std::string::npos) {
      return fallback;
    }
    ++start;
  }
  int value = 0;
  bool any = false;
  for (std::size_t i = start;
       i < csiParameters_.size() && csiParameters_[i] >= '0' && csiParameters_[i] <= '9'; ++i) {
    // The cap keeps a long run of digits, and the cursor sums made from it, within int.
    value = std::min(value * 10 + (csiParameters_[i] - '0'), 100000);
    any = true;
  }
  return any && value > 0 ? value : fallback;
}

void Screen::performCsi(char final) {
  if (!csiParameters_.empty() && (csiParameters_[0] < '0' || csiParameters_[0] > ';')) {
    return;  // a private sequence: mode changes and the like
  }
  wrapPending_ = false;
  switch (final) {
    case 'A':
      row_ -= parameter(0, 1);
      break;
    case 'B':
      row_ += parameter(0, 1);
      break;
    case 'C':
      column_ += parameter(0, 1);
      break;
    case 'D':
      column_ -= parameter(0, 1);
      break;
    case 'G':
      column_ = parameter(0, 1) - 1;
      break;
    case 'd':
      row_ = parameter(0, 1) - 1;
      break;
    case 'H':
    case 'f':
      // Parameters count from 1 and the grid from 0: "5;10" means row 4, column 9, and no
      // parameters mean the top left corner.
      row_ = parameter(0, 1) - 1;
      column_ = parameter(1, 1) - 1;
      break;
    case 'J':
      eraseInDisplay(csiParameters_.empty() ? 0 : parameter(0, 0));
      break;
    case 'K':
      eraseInLine(csiParameters_.empty() ? 0 : parameter(0, 0));
      break;
    default:
      break;
  }
  // The moves above may overshoot: 999 columns to the right ends at the last column.
  clamp();
}

// Modes 0 and 1 both blank the cursor's own cell as well. The cursor does not move, and an unknown
// mode changes nothing.
void Screen::eraseInLine(int mode) {
  std::string& line = cells_[static_cast<std::size_t>(row_)];
  const auto cursor = static_cast<std::size_t>(column_);
  if (mode == 0) {
    std::fill(line.begin() + static_cast<std::ptrdiff_t>(cursor), line.end(), ' ');
  } else if (mode == 1) {
    std::fill(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(cursor) + 1, ' ');
  } else if (mode == 2) {
    std::fill(line.begin(), line.end(), ' ');
  }
}

void Screen::eraseInDisplay(int mode) {
  if (mode == 0) {
    eraseInLine(0);
    for (std::size_t r = static_cast<std::size_t>(row_) + 1; r < cells_.size(); ++r) {
      std::fill(cells_[r].begin(), cells_[r].end(), ' ');
    }
  } else if (mode == 1) {
    eraseInLine(1);
    for (std::size_t r = 0; r < static_cast<std::size_t>(row_); ++r) {
      std::fill(cells_[r].begin(), cells_[r].end(), ' ');
    }
  } else if (mode == 2 || mode == 3) {
    for (std::string& line : cells_) {
      std::fill(line.begin(), line.end(), ' ');
    }
  }
}

void Screen::resize(int rows, int columns) {
  for (std::string& line : cells_) {
    line.resize(static_cast<std::size_t>(columns), ' ');
  }
  // Rows go from the top only as far as the cursor needs: with the cursor on row 20 and 10 rows
  // left, 11 are dropped and it lands on row 9. Any excess beyond that is cut from the bottom by
  // the resize below.
  const int dropped = std::clamp(row_ + 1 - rows, 0, rowCount_);
  cells_.erase(cells_.begin(), cells_.begin() + dropped);
  row_ -= dropped;
  cells_.resize(static_cast<std::size_t>(rows),
                std::string(static_cast<std::size_t>(columns), ' '));
  rowCount_ = rows;
  columnCount_ = columns;
  wrapPending_ = false;
  // Has to follow the new counts, which are its bounds.
  clamp();
}

void Screen::clamp() {
  row_ = std::clamp(row_, 0, rowCount_ - 1);
  column_ = std::clamp(column_, 0, columnCount_ - 1);
}

// Blanks the program wrote look the same as untouched cells, so they are trimmed too.
std::vector<std::string> Screen::rows() const {
  std::vector<std::string> trimmed;
  trimmed.reserve(cells_.size());
  for (const std::string& line : cells_) {
    const std::size_t end = line.find_last_not_of(' ');
    trimmed.push_back(end == std::string::npos ? std::string() : line.substr(0, end + 1));
  }
  return trimmed;
}

// Only empty rows at the end are dropped; those above or between text stay as empty lines, and a
// blank screen gives an empty string.
std::string Screen::text() const {
  std::vector<std::string> lines = rows();
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
  }
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      joined += '\n';
    }
    joined += lines[i];
  }
  return joined;
}

// Searches the joined text, so a needle that crosses rows must contain the '\n', even where a long
// line merely wrapped.
bool Screen::contains(std::string_view needle) const {
  return text().find(needle) != std::string::npos;
}

}  // namespace cuepick::e2e
