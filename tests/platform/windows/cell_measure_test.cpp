/*
 * Checks the column counts of ConsoleCellMeasure in two settings that exclude each other: with a
 * console, where measuring must leave the cursor and its row as they were, and without one. Each
 * test tries to open CONOUT$ and skips itself when it finds the other setting, so one run covers
 * only one of them.
 */
#include "platform/windows/cell_measure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/handle.hpp"

namespace cuepick {
namespace {

struct Measured {
  const char* shown;
  int columns;
};

// Stand-ins every console lays out alike: one column a character.
constexpr Measured kStandIns[] = {{"a", 1}, {"^A", 2}, {"<U+200B>", 8}, {"<U+10FFFF>", 10}};

struct ScreenState {
  COORD cursor{};
  std::wstring cells;
  // COORD is a plain C struct without a comparison of its own, so its fields are compared one by
  // one.
  friend bool operator==(const ScreenState& a, const ScreenState& b) {
    return a.cursor.X == b.cursor.X && a.cursor.Y == b.cursor.Y && a.cells == b.cells;
  }
};

ScreenState stateOf(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output, &info);
  ScreenState state{info.dwCursorPosition,
                    std::wstring(static_cast<std::size_t>(info.dwSize.X), L' ')};
  DWORD got = 0;
  // Reads one full row, the one the cursor is on, starting at column 0.
  ReadConsoleOutputCharacterW(output, state.cells.data(), static_cast<DWORD>(info.dwSize.X),
                              COORD{0, info.dwCursorPosition.Y}, &got);
  return state;
}

TEST(ConsoleCellMeasure, MeasuresInTheConsoleAndLeavesTheScreenAlone) {
  const Handle output(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!output.valid() || GetConsoleScreenBufferInfo(output.get(), &info) == FALSE) {
    GTEST_SKIP() << "the test runs without a console";
  }
  DWORD written = 0;
  // Puts known text on the cursor's row, so that a measurement that erased or overwrote it would
  // show in the comparison at the end.
  WriteConsoleW(output.get(), L"shown", 5, &written, nullptr);
  const ScreenState before = stateOf(output.get());
  ConsoleCellMeasure measure;
  for (int round = 0; round < 2; ++round) {  // the second from what was measured
    for (const Measured& row : kStandIns) {
      EXPECT_EQ(measure.columnsOf(row.shown), row.columns) << row.shown;
    }
  }
  EXPECT_TRUE(stateOf(output.get()) == before);
}

TEST(ConsoleCellMeasure, WithoutAConsoleTheTableAnswers) {
  const Handle output(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
  if (output.valid()) {
    GTEST_SKIP() << "the test runs in a console";
  }
  ConsoleCellMeasure measure;
  EXPECT_EQ(measure.columnsOf("a"), 1);
  // A letter and a combining accent: two code points that share one column.
  EXPECT_EQ(measure.columnsOf("e\u0301"), 1);
  EXPECT_EQ(measure.columnsOf("\u4E2D"), 2);
  // This one lies beyond U+FFFF and takes two UTF-16 units, yet counts as one character two
  // columns wide.
  EXPECT_EQ(measure.columnsOf("\U0001F600"), 2);
}

}  // namespace
}  // namespace cuepick
