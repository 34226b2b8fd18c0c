#include "platform/windows/console_drawing.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/windows/text_conversion.hpp"

namespace cuepick {
namespace {

bool writeText(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (WriteConsoleW(console, text.data(), shortLength(text.size()), &written, nullptr) == FALSE ||
        written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

// `value` kept within 0 and `size` - 1.
SHORT within(int value, int size) {
  return static_cast<SHORT>(std::clamp(value, 0, std::max(size - 1, 0)));
}

void moveTo(HANDLE console, const CONSOLE_SCREEN_BUFFER_INFO& info, int x, int y) {
  SetConsoleCursorPosition(console, COORD{within(x, info.dwSize.X), within(y, info.dwSize.Y)});
}

// From the start of the row after a wrap back to the last column before it.
void stepBackOverWrap(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(console, &info) == FALSE || info.dwCursorPosition.Y == 0) {
    return;
  }
  moveTo(console, info, info.dwSize.X - 1, info.dwCursorPosition.Y - 1);
}

// Blanks the cells from the cursor to the end of the buffer, in the colours
// the cursor writes with.
void eraseBelow(HANDLE console, const CONSOLE_SCREEN_BUFFER_INFO& info) {
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) *
                          static_cast<DWORD>(info.dwSize.Y - info.dwCursorPosition.Y) -
                      static_cast<DWORD>(info.dwCursorPosition.X);
  DWORD done = 0;
  FillConsoleOutputCharacterW(console, L' ', cells, info.dwCursorPosition, &done);
  FillConsoleOutputAttribute(console, info.wAttributes, cells, info.dwCursorPosition, &done);
}

// A step that is no text: a move, or the erasing below the cursor.
void moveOrErase(HANDLE console, const DrawStep& step) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(console, &info) == FALSE) {
    return;
  }
  const int x = info.dwCursorPosition.X;
  const int y = info.dwCursorPosition.Y;
  switch (step.kind) {
    case DrawStep::Kind::CarriageReturn:
      moveTo(console, info, 0, y);
      break;
    case DrawStep::Kind::Backspace:
      moveTo(console, info, x - step.count, y);
      break;
    case DrawStep::Kind::CursorUp:
      moveTo(console, info, x, y - step.count);
      break;
    case DrawStep::Kind::CursorDown:
      moveTo(console, info, x, y + step.count);
      break;
    case DrawStep::Kind::CursorRight:
      moveTo(console, info, x + step.count, y);
      break;
    case DrawStep::Kind::EraseBelow:
      eraseBelow(console, info);
      break;
    case DrawStep::Kind::NewLine:
    case DrawStep::Kind::Text:
      break;
  }
}

}  // namespace

void ConsoleDrawing::draw(std::span<const DrawStep> steps) {
  for (const DrawStep& step : steps) {
    if (wrapPending_ && step.kind != DrawStep::Kind::Text) {
      stepBackOverWrap(console_);
    }
    wrapPending_ = false;
    if (step.kind == DrawStep::Kind::Text) {
      const std::optional<std::wstring> wide = wideFromUtf8(step.text);
      if (!wide || !writeText(console_, *wide)) {
        return;
      }
      wrapPending_ = step.wrapPending;
    } else if (step.kind == DrawStep::Kind::NewLine) {
      // Scrolls the buffer at its last row, as a line feed does.
      if (!writeText(console_, L"\r\n")) {
        return;
      }
    } else {
      moveOrErase(console_, step);
    }
  }
}

}  // namespace cuepick
