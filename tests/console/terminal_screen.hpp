#pragma once

// A terminal screen of a given width that grows downwards, fed with what the
// line editor writes, for its tests and its fuzzer: UTF-8 characters of one,
// two or no columns (combining marks join the character before them), the
// pending wrap at the right edge, CR, LF (as a new line), BS, and the
// cursor movement and erasing sequences CSI A B C D J K. As on a terminal,
// control characters (C0, DEL, C1) and invisible characters (U+200B…) show
// nothing. The columns of a character are those of the built-in table, or
// of a console that counts otherwise.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/character_widths.hpp"

namespace cuepick {

class TerminalScreen {
 public:
  using ColumnsOf = int (*)(char32_t);

  TerminalScreen(int width, bool utf8, ColumnsOf columns = &columnsOf)
      : width_(width), utf8_(utf8), columnsOf_(columns) {
    addRow();
  }

  void feed(std::string_view bytes) {
    for (const char c : bytes) {
      feedByte(static_cast<unsigned char>(c));
    }
  }

  // The rows with trailing blanks trimmed.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (const auto& row : cells_) {
      std::string text;
      for (const Cell& cell : row) {
        if (!cell.continuation) {
          text += cell.text;
        }
      }
      text.erase(text.find_last_not_of(' ') + 1);
      out.push_back(text);
    }
    return out;
  }
  // The rows joined with '\n', trailing empty rows dropped.
  std::string text() const {
    std::vector<std::string> lines = rows();
    while (!lines.empty() && lines.back().empty()) {
      lines.pop_back();
    }
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      joined += (i > 0 ? "\n" : "") + lines[i];
    }
    return joined;
  }
  // What the cell shows: a character with the marks on it, "" for the
  // right half of a wide one, " " when blank.
  std::string cellAt(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(cells_.size()) || column < 0 || column >= width_) {
      return " ";
    }
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].text;
  }
  int row() const { return row_; }
  int column() const { return column_; }
  bool wrapPending() const { return pending_; }
  int width() const { return width_; }

  // A new width, as xterm takes it: the rows are cut or widened, not
  // wrapped again; the cursor stays on its row.
  void resize(int width) {
    width_ = width;
    for (auto& row : cells_) {
      row.resize(static_cast<std::size_t>(width));
      if (row.back().continuation) {
        row.back() = {};
      }
    }
    column_ = std::min(column_, width_ - 1);
    pending_ = false;
  }

 private:
  struct Cell {
    std::string text = " ";
    bool continuation = false;  // the right half of a wide character
  };

  void addRow() { cells_.emplace_back(static_cast<std::size_t>(width_)); }

  Cell& at(int row, int column) {
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  }

  void feedByte(unsigned char b) {
    if (csi_) {
      if (b >= 0x40 && b <= 0x7E) {
        csi_ = false;
        perform(static_cast<char>(b));
      } else {
        parameters_ += static_cast<char>(b);
      }
      return;
    }
    if (escape_) {
      escape_ = false;
      csi_ = b == '[';
      parameters_.clear();
      return;
    }
    if (!character_.empty()) {
      if ((b & 0xC0) == 0x80 && character_.size() < expected_) {
        character_ += static_cast<char>(b);
        if (character_.size() == expected_) {
          finishCharacter();
        }
        return;
      }
      character_.clear();
      put("\xef\xbf\xbd", 1);  // broken off
    }
    if (b == 0x1B) {
      escape_ = true;
    } else if (b == '\r') {
      column_ = 0;
      pending_ = false;
    } else if (b == '\n') {
      column_ = 0;
      lineFeed();
    } else if (b == '\b') {
      column_ = std::max(0, column_ - 1);
      pending_ = false;
    } else if (b < 0x20 || b == 0x7F || (!utf8_ && b >= 0x80 && b < 0xA0)) {
      // a control character: no cell
    } else if (b < 0x80 || !utf8_) {
      put(std::string(1, static_cast<char>(b)), 1);
    } else {
      expected_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 1;
      character_ = std::string(1, static_cast<char>(b));
      if (expected_ == 1) {
        character_.clear();
        put("\xef\xbf\xbd", 1);
      }
    }
  }

  void finishCharacter() {
    char32_t c = static_cast<unsigned char>(character_[0]) & (0x7F >> expected_);
    for (std::size_t i = 1; i < character_.size(); ++i) {
      c = (c << 6) | (static_cast<unsigned char>(character_[i]) & 0x3F);
    }
    const int columns = columnsOf_(c);
    if ((c >= 0x80 && c < 0xA0) || isInvisible(c)) {
      // a control or invisible character: no cell
    } else if (columns == 0) {
      join(character_);
    } else {
      put(character_, columns);
    }
    character_.clear();
  }

  // A combining mark goes with the character before the cursor.
  void join(const std::string& mark) {
    int column = pending_ ? column_ : column_ - 1;
    if (column >= 0 && at(row_, column).continuation) {
      --column;
    }
    if (column >= 0) {
      at(row_, column).text += mark;
    }
  }

  void put(const std::string& text, int columns) {
    if (pending_ || (column_ > 0 && column_ + columns > width_)) {
      column_ = 0;
      lineFeed();
    }
    for (int i = 0; i < columns && column_ + i < width_; ++i) {
      clearWide(column_ + i);
    }
    at(row_, column_) = {text, false};
    if (columns == 2 && column_ + 1 < width_) {
      at(row_, column_ + 1) = {"", true};
    }
    pending_ = column_ + columns >= width_;
    column_ = std::min(column_ + columns, width_ - 1);
  }

  // Overwriting half of a wide character blanks its other half.
  void clearWide(int column) {
    if (at(row_, column).continuation && column > 0) {
      at(row_, column - 1) = {};
    } else if (column + 1 < width_ && at(row_, column + 1).continuation) {
      at(row_, column + 1) = {};
    }
    at(row_, column) = {};
  }

  void lineFeed() {
    pending_ = false;
    if (++row_ == static_cast<int>(cells_.size())) {
      addRow();
    }
  }

  int parameter() const { return parameters_.empty() ? 1 : std::max(1, std::stoi(parameters_)); }

  void perform(char final) {
    pending_ = false;
    const int rowCount = static_cast<int>(cells_.size());
    switch (final) {
      case 'A':
        row_ = std::max(0, row_ - parameter());
        break;
      case 'B':
        row_ = std::min(rowCount - 1, row_ + parameter());
        break;
      case 'C':
        column_ = std::min(width_ - 1, column_ + parameter());
        break;
      case 'D':
        column_ = std::max(0, column_ - parameter());
        break;
      case 'J':
        for (int r = row_ + 1; r < rowCount; ++r) {
          cells_[static_cast<std::size_t>(r)].assign(static_cast<std::size_t>(width_), Cell{});
        }
        [[fallthrough]];
      case 'K':
        if (column_ > 0 && at(row_, column_).continuation) {
          at(row_, column_ - 1) = {};
        }
        for (int c = column_; c < width_; ++c) {
          at(row_, c) = {};
        }
        break;
      default:
        break;
    }
  }

  int width_;
  bool utf8_;
  ColumnsOf columnsOf_;
  std::vector<std::vector<Cell>> cells_;
  int row_ = 0;
  int column_ = 0;
  bool pending_ = false;
  bool escape_ = false;
  bool csi_ = false;
  std::string parameters_;
  std::string character_;
  std::size_t expected_ = 0;
};

}  // namespace cuepick
