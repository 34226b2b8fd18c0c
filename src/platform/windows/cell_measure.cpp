/*
 * Answers how many columns a shown string takes, from a cache first, then from the console, then
 * from the built-in table. Whichever of the two answers is stored under the string, so a fallback
 * figure also stays for the object's life. The scratch buffer is shared by all measurements, each
 * starting again at its origin.
 */
#include "platform/windows/cell_measure.hpp"

#include <optional>

#include "console/character_widths.hpp"
#include "console/utf16.hpp"
#include "platform/windows/text_conversion.hpp"

namespace cuepick {
namespace {

// The columns the built-in table gives the characters of `shown`.
int tableColumnsOf(std::string_view shown) {
  const std::optional<std::wstring> wide = wideFromUtf8(shown);
  // Text that cannot be converted counts as 0 columns; measure() refuses it too, so this is its
  // final answer.
  if (!wide) {
    return 0;
  }
  int columns = 0;
  for (std::size_t i = 0; i < wide->size(); ++i) {
    const auto unit = static_cast<char16_t>((*wide)[i]);
    char32_t character = unit;
    // A pair is looked up as one character: 0xD83D 0xDE00 becomes U+1F600, and the extra ++i skips
    // its second half.
    if (utf16::isFirstHalf(unit) && i + 1 < wide->size()) {
      character = utf16::combine(unit, static_cast<char16_t>((*wide)[++i]));
    }
    columns += cuepick::columnsOf(character);
  }
  return columns;
}

}  // namespace

int ConsoleCellMeasure::columnsOf(std::string_view shown) {
  if (const auto found = measured_.find(shown); found != measured_.end()) {
    return found->second;
  }
  const int measuredColumns = measure(shown);
  // Zero is a valid measurement; only a negative result selects the table.
  const int columns = measuredColumns >= 0 ? measuredColumns : tableColumnsOf(shown);
  measured_.emplace(shown, columns);
  return columns;
}

int ConsoleCellMeasure::measure(std::string_view shown) {
  if (!scratchTried_) {
    // Set before the attempt, so a failed creation is not repeated for every new string.
    scratchTried_ = true;
    // CreateConsoleScreenBuffer fails with INVALID_HANDLE_VALUE, which a
    // Handle holds as no handle.
    scratch_ = Handle(CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                CONSOLE_TEXTMODE_BUFFER, nullptr));
  }
  const std::optional<std::wstring> wide = wideFromUtf8(shown);
  if (!scratch_.valid() || !wide) {
    return -1;
  }
  const COORD origin{0, 0};
  DWORD written = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  // The end position equals the width only because writing starts at (0, 0): in a row of 80,
  // ending at X 2, Y 1 gives 82.
  if (SetConsoleCursorPosition(scratch_.get(), origin) == FALSE ||
      WriteConsoleW(scratch_.get(), wide->data(), static_cast<DWORD>(wide->size()), &written,
                    nullptr) == FALSE ||
      written != wide->size() || GetConsoleScreenBufferInfo(scratch_.get(), &info) == FALSE) {
    return -1;
  }
  // A stand-in wider than the buffer's row goes on to the next one.
  return info.dwCursorPosition.Y * info.dwSize.X + info.dwCursorPosition.X;
}

}  // namespace cuepick
