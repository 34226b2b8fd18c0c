/*
 * Turns the emulator's cell grid into plain text that tests can compare; rows() reads the cells
 * afresh on each call, and text() and contains() build on it.
 */
#include "screen.hpp"

namespace cuepick::e2e {

Screen::Screen(int rows, int columns) : terminal_(rows, columns) {}

void Screen::feed(std::string_view bytes) {
  terminal_.feed(bytes);
}

std::vector<std::string> Screen::rows() const {
  std::vector<std::string> shown;
  for (int row = 0; row < terminal_.rowCount(); ++row) {
    std::string line;
    for (int column = 0; column < terminal_.columnCount(); ++column) {
      const testing::EmulatedTerminal::Cell cell = terminal_.cellAt(row, column);
      if (cell.continuation) {
        continue;
      }
      if (cell.characters.empty()) {
        line += ' ';
      } else if (cell.characters[0] < 0x80) {
        line += static_cast<char>(cell.characters[0]);
      } else {
        line.append(static_cast<std::size_t>(cell.columns), kNonAsciiPlaceholder);
      }
    }
    // On a blank row npos + 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    shown.push_back(line);
  }
  return shown;
}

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

bool Screen::contains(std::string_view needle) const {
  // A needle spanning rows needs '\n' between them, without the trimmed trailing blanks.
  return text().find(needle) != std::string::npos;
}

void Screen::resize(int rows, int columns) {
  terminal_.resize(rows, columns);
}

}  // namespace cuepick::e2e
