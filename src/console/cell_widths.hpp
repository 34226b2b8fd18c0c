#pragma once

#include <string_view>

namespace cuepick {

// How many columns the console gives one shown character: a base character
// with the combining marks on it, or a visible stand-in such as "^A". A
// console that can say where a character landed measures it; otherwise the
// line editor's own table answers.
class CellWidths {
 public:
  virtual ~CellWidths() = default;
  virtual int columnsOf(std::string_view shown) = 0;
};

}  // namespace cuepick
