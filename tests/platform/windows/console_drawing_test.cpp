/*
 * Checks ConsoleDrawing on a real console screen buffer: each case blanks the buffer, carries out
 * its draw calls, then reads back rows and cursor. One ConsoleDrawing serves all calls of a case,
 * since a pending wrap has to be remembered from one call to the next. Expected positions are
 * worked out from the buffer's own width and height, so they do not depend on one console size.
 */
#include "platform/windows/console_drawing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/windows/handle.hpp"

namespace cuepick {
namespace {

using Kind = DrawStep::Kind;

// The cases set wrapPending where the text fills its row exactly: a terminal then stays on that
// row until more text comes.
DrawStep text(std::string shown, bool wrapPending = false) {
  return DrawStep::ofText(std::move(shown), wrapPending);
}

DrawStep step(Kind kind, int count = 0) {
  return DrawStep::of(kind, count);
}

// A row's cells, their trailing blanks left out.
std::wstring rowOf(HANDLE console, int y, int columns) {
  std::wstring cells(static_cast<std::size_t>(columns), L' ');
  DWORD got = 0;
  ReadConsoleOutputCharacterW(console, cells.data(), static_cast<DWORD>(columns),
                              COORD{0, static_cast<SHORT>(y)}, &got);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps round to 0, so everything is
  // erased and the row equals an empty string.
  cells.erase(cells.find_last_not_of(L' ') + 1);
  return cells;
}

// Filling does not move the cursor, so it is set back on its own. Colours are left as they are,
// since rowOf() reads characters only.
void clear(HANDLE console, const CONSOLE_SCREEN_BUFFER_INFO& info) {
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done = 0;
  FillConsoleOutputCharacterW(console, L' ', cells, COORD{0, 0}, &done);
  SetConsoleCursorPosition(console, COORD{0, 0});
}

// In a screen buffer of the test's own, never shown: the steps of each
// draw call in turn, from a blank buffer with the cursor at the top left.
// A row or the cursor's row below 0 counts from the buffer's last row.
TEST(ConsoleDrawing, CarriesOutTheStepsAsATerminalWould) {
  const Handle console(CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                 CONSOLE_TEXTMODE_BUFFER, nullptr));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!console.valid() || GetConsoleScreenBufferInfo(console.get(), &info) == FALSE) {
    GTEST_SKIP() << "the test runs without a console";
  }
  const int columns = info.dwSize.X;
  const int rows = info.dwSize.Y;
  const std::string full(static_cast<std::size_t>(columns), 'a');
  const std::wstring fullRow(static_cast<std::size_t>(columns), L'a');
  struct Case {
    const char* what;
    std::vector<DrawSteps> calls;
    std::vector<std::pair<int, std::wstring>> rows;
    COORD cursor;
  };
  // Traced at 80 columns, the backspace case fills columns 0 to 79 and counts from 79: two back is
  // 77, where x goes, so the row ends in xaa with the cursor on 78. In the case of the edges, q
  // lands on 0, the move right stops at 79, one back is 78, and z written there leaves the cursor
  // on 79.
  const Case cases[] = {
      {"a pending wrap is gone back over before a move, also in the next call",
       {{text(full, true)}, {step(Kind::CarriageReturn), text("b")}},
       {{0, L"b" + fullRow.substr(1)}, {1, L""}},
       {1, 0}},
      {"more text after a pending wrap goes on on the next row",
       {{text(full, true), text("b")}},
       {{0, fullRow}, {1, L"b"}},
       {1, 1}},
      {"a backspace after a pending wrap counts from the last column",
       {{text(full, true), step(Kind::Backspace, 2), text("x")}},
       {{0, fullRow.substr(3) + L"xaa"}},
       {static_cast<SHORT>(columns - 2), 0}},
      {"the erasing blanks from the cursor to the end of the buffer",
       {{text("abcdef"), step(Kind::NewLine), text("ghij"), step(Kind::CursorUp, 1),
         step(Kind::CarriageReturn), step(Kind::CursorRight, 2), step(Kind::EraseBelow)}},
       {{0, L"ab"}, {1, L""}},
       {2, 0}},
      {"moves stop at the buffer's edges",
       {{step(Kind::CursorUp, 5), step(Kind::Backspace, 3), text("q"),
         step(Kind::CursorRight, columns + 5), step(Kind::Backspace, 1), text("z")}},
       {{0, L"q" + std::wstring(static_cast<std::size_t>(columns - 3), L' ') + L"z"}},
       {static_cast<SHORT>(columns - 1), 0}},
      {"a new line on the last row scrolls the buffer",
       {{step(Kind::CursorDown, rows + 5), text("q"), step(Kind::NewLine), text("r")}},
       {{-2, L"q"}, {-1, L"r"}},
       {1, -1}},
  };
  for (const Case& c : cases) {
    clear(console.get(), info);
    // A new object for each case, so that no pending wrap is carried over from the case before.
    ConsoleDrawing drawing(console.get());
    for (const DrawSteps& steps : c.calls) {
      drawing.draw(steps);
    }
    // With 25 rows, -1 means row 24 and -2 row 23: in the scrolling case q is written on row 24,
    // moves up to 23, and r takes its place.
    const auto row = [rows](int y) { return y < 0 ? rows + y : y; };
    for (const auto& [y, expected] : c.rows) {
      EXPECT_EQ(rowOf(console.get(), row(y), columns), expected) << c.what << ", row " << y;
    }
    CONSOLE_SCREEN_BUFFER_INFO after{};
    ASSERT_NE(GetConsoleScreenBufferInfo(console.get(), &after), FALSE);
    EXPECT_EQ(after.dwCursorPosition.X, c.cursor.X) << c.what;
    EXPECT_EQ(after.dwCursorPosition.Y, row(c.cursor.Y)) << c.what;
  }
}

}  // namespace
}  // namespace cuepick
