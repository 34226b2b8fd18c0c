#pragma once

// A terminal screen of a given width that grows downwards, fed with what the
// line editor writes, for its tests and its fuzzer: a terminal emulator
// (libvterm) whose rows are added before the cursor could reach the bottom,
// so that nothing scrolls away. A line feed goes to the start of the next
// row, as the terminal driver hands it on. A terminal that is not UTF-8 is one of
// eight-bit Latin-1 characters. On a UTF-8 one invisible characters
// (U+200B…) show in no cell. A console that counts the columns of some characters otherwise (as
// Wine's does) is given stand-ins of its widths, shown again as the
// characters they stand for; so is a wide character on a row of one
// column.

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/character_widths.hpp"
#include "emulated_terminal.hpp"

namespace cuepick {

class TerminalScreen {
 public:
  // The columns a console gives a character; none: the terminal's own.
  using ColumnsOf = int (*)(char32_t);

  TerminalScreen(int width, bool utf8, ColumnsOf columns = nullptr)
      : terminal_(kFirstRows, width, true), utf8_(utf8), columnsOf_(columns) {
    // A line feed starts a new line, as the terminal's output processing
    // (ONLCR) makes it for a program's LF.
    terminal_.feed("\x1b[20h");
  }

  void feed(std::string_view bytes) {
    std::string fed;
    if (!utf8_) {
      // Each byte of 128 or more is the Latin-1 character of that code.
      for (const char c : bytes) {
        fed += testing::EmulatedTerminal::encodeUtf8(static_cast<unsigned char>(c));
      }
    } else {
      fed = withStandIns(bytes);
    }
    makeRoomFor(fed);
    terminal_.feed(fed);
  }

  // The rows down to the lowest the cursor has been on, trailing blanks
  // trimmed.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (int row = 0; row <= terminal_.lowestCursorRow(); ++row) {
      std::string text;
      for (int column = 0; column < width(); ++column) {
        text += cellAt(row, column);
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
    if (row < 0 || row >= terminal_.rowCount() || column < 0 || column >= width()) {
      return " ";
    }
    const testing::EmulatedTerminal::Cell cell = terminal_.cellAt(row, column);
    if (cell.continuation) {
      return "";
    }
    std::string text;
    for (const char32_t c : cell.characters) {
      text += shown(c);
    }
    return text.empty() ? " " : text;
  }
  int row() const { return terminal_.cursorRow(); }
  int column() const { return terminal_.cursorColumn(); }
  bool wrapPending() const { return terminal_.wrapPending(); }
  int width() const { return terminal_.columnCount(); }

  // A new width, as a terminal window takes it: the rows are cut or
  // widened, not wrapped again; the cursor stays on its row.
  void resize(int width) { terminal_.resize(terminal_.rowCount(), width); }

 private:
  static constexpr int kFirstRows = 8;
  // Stand-ins: characters of the Private Use Areas that the terminal gives
  // one column, and of the CJK plane that it gives two.
  static constexpr char32_t kNarrowStandIns = 0xF0000;
  static constexpr char32_t kWideStandIns = 0x30000;

  // Rows enough for whatever `bytes` can do: a new row for each line feed,
  // each row a cursor-down goes, and each wrap, which comes no sooner than
  // every half width.
  void makeRoomFor(std::string_view bytes) {
    const auto lineFeeds = static_cast<int>(
        std::count_if(bytes.begin(), bytes.end(), [](char c) { return c >= '\n' && c <= '\f'; }));
    const int wraps = static_cast<int>(bytes.size()) / std::max(1, width() / 2);
    const int needed = row() + lineFeeds + rowsDown(bytes) + wraps + 2;
    if (needed > terminal_.rowCount()) {
      terminal_.resize(std::max(needed, 2 * terminal_.rowCount()), width());
    }
  }

  // The rows the cursor-down sequences of `bytes` (CSI n B) go, in all.
  static int rowsDown(std::string_view bytes) {
    int rows = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 1)) {
      std::size_t end = at + 2;
      int count = 0;
      while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') {
        count = std::min(count * 10 + (bytes[end] - '0'), 100000);
        ++end;
      }
      if (end < bytes.size() && bytes[end] == 'B') {
        rows += std::max(count, 1);
      }
    }
    return rows;
  }

  std::string shown(char32_t c) const {
    if (c >= kNarrowStandIns && c - kNarrowStandIns < standIns_.size()) {
      return standIns_[c - kNarrowStandIns];
    }
    if (c >= kWideStandIns && c - kWideStandIns < standIns_.size()) {
      return standIns_[c - kWideStandIns];
    }
    if (!utf8_) {
      return std::string(1, static_cast<char>(c));
    }
    if (isInvisible(c)) {
      return "";
    }
    return testing::EmulatedTerminal::encodeUtf8(c);
  }

  // `bytes` with each character the console counts otherwise than the
  // terminal, or that is wider than the row, replaced by a stand-in of the
  // columns it takes; one of no columns is left out.
  std::string withStandIns(std::string_view bytes) {
    std::string out;
    std::string text = partial_ + std::string(bytes);
    partial_.clear();
    for (std::size_t at = 0; at < text.size();) {
      const auto lead = static_cast<unsigned char>(text[at]);
      const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
      if (lead >= 0xC2 && at + expected > text.size()) {
        partial_ = text.substr(at);  // the rest comes with the next bytes
        break;
      }
      const auto [c, length] = testing::EmulatedTerminal::decodeUtf8(text.substr(at));
      const std::string character = text.substr(at, length);
      at += length;
      if (lead < 0x80) {
        out += character;
        continue;
      }
      const int terminalColumns = terminalColumnsOf(character);
      // libvterm 0.1.4 knows the combining marks of Unicode 5 only; xterm
      // and tmux join the later ones (U+1CDF, say) to the character before
      // them too, as the width table does. And libvterm cannot put a wide
      // character on a row of one column (it crashes); there it takes the
      // one column, as it would on a wider row.
      const int own = columnsOf(c) == 0 ? 0 : terminalColumns;
      const int columns = std::min(columnsOf_ != nullptr ? columnsOf_(c) : own, width());
      if (columns == terminalColumns) {
        out += character;
      } else if (columns > 0) {
        standIns_.push_back(character);
        out +=
            testing::EmulatedTerminal::encodeUtf8((columns == 1 ? kNarrowStandIns : kWideStandIns) +
                                                  static_cast<char32_t>(standIns_.size() - 1));
      }
    }
    return out;
  }

  // The columns the terminal gives a character: how far it moves the
  // cursor after another one (none when it joins it).
  int terminalColumnsOf(const std::string& character) {
    const auto known = terminalColumns_.find(character);
    if (known != terminalColumns_.end()) {
      return known->second;
    }
    testing::EmulatedTerminal probe(1, 8);
    probe.feed("a" + character);
    return terminalColumns_[character] = probe.cursorColumn() - 1;
  }

  testing::EmulatedTerminal terminal_;
  bool utf8_;
  ColumnsOf columnsOf_;
  std::string partial_;
  std::vector<std::string> standIns_;
  std::map<std::string, int> terminalColumns_;
};

}  // namespace cuepick
