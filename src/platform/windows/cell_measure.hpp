#pragma once

// The columns shown characters take, as the console itself lays them out.

#include <map>
#include <string>
#include <string_view>

#include "console/cell_widths.hpp"
#include "platform/windows/handle.hpp"

namespace cuepick {

// Measures a shown character by writing it into a screen buffer of the
// console's own that is never shown, and reading where the cursor went: so
// the line editor counts the columns as this console draws them, whatever
// its version or the terminal behind it. The visible screen is never
// touched. Each string is measured once. Where the console cannot measure
// (no console, a failed write), the built-in table answers.
class ConsoleCellMeasure final : public CellWidths {
 public:
  ConsoleCellMeasure() = default;
  ConsoleCellMeasure(const ConsoleCellMeasure&) = delete;
  ConsoleCellMeasure& operator=(const ConsoleCellMeasure&) = delete;
  ~ConsoleCellMeasure() override = default;

  int columnsOf(std::string_view shown) override;

 private:
  // The columns, or -1 when the console cannot say.
  int measure(std::string_view shown);

  Handle scratch_;  // made at the first measure
  bool scratchTried_ = false;
  std::map<std::string, int, std::less<>> measured_;
};

}  // namespace cuepick
