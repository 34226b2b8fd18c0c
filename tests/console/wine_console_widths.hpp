#pragma once

// Wine's console, for the line editor's tests and its fuzzer: the columns it
// gives a character, and a console that measures what it shows with them.

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "console/cell_widths.hpp"
#include "console/character_widths.hpp"

namespace cuepick {

// A combining mark a cell of its own, a wide character one column.
inline int wineColumnsOf(char32_t c) {
  if (isCombiningMark(c)) {
    return 1;
  }
  return std::min(columnsOf(c), 1);
}

// Measures what it shows, as the Windows console does by writing it and
// reading the cursor back, with Wine's columns.
class WineConsoleWidths final : public CellWidths {
 public:
  int columnsOf(std::string_view shown) override {
    ++asked;
    int columns = 0;
    for (std::size_t at = 0; at < shown.size();) {
      const auto lead = static_cast<unsigned char>(shown[at]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      char32_t c = length == 1 ? lead : lead & (0x7FU >> length);
      for (std::size_t i = 1; i < length && at + i < shown.size(); ++i) {
        c = (c << 6) | (static_cast<unsigned char>(shown[at + i]) & 0x3FU);
      }
      columns += wineColumnsOf(c);
      at += length;
    }
    return columns;
  }
  int asked = 0;
};

}  // namespace cuepick
