/*
 * Compares the bytes that vtSequencesOf makes of a list of draw steps with the expected ones, the
 * output of the steps being joined in their order.
 */
#include "console/vt_sequences.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cuepick {
namespace {

using Kind = DrawStep::Kind;

struct VtCase {
  const char* what;
  DrawSteps steps;
  std::string bytes;
};

// A move carries its count in one sequence, 12 rows down giving "\x1b[12B", while 3 backspaces are
// three bytes. Counts of zero or less must write nothing, since terminals commonly take a 0 in
// such a sequence as 1 and would move the cursor.
TEST(VtSequencesOf, WritesEachStepAsTheTerminalTakesIt) {
  const std::vector<VtCase> cases = {
      {"text as it is, a pending wrap changing nothing",
       {DrawStep::ofText("1f"), DrawStep::ofText("\xE4\xB8\xAD", true)},
       "1f\xE4\xB8\xAD"},
      {"a carriage return and a line feed, which output processing makes a new line",
       {DrawStep::of(Kind::CarriageReturn), DrawStep::of(Kind::NewLine)},
       "\r\n"},
      {"backspaces, one a column", {DrawStep::of(Kind::Backspace, 3)}, "\b\b\b"},
      {"moves with their count, 1 written too",
       {DrawStep::of(Kind::CursorUp, 1), DrawStep::of(Kind::CursorDown, 12),
        DrawStep::of(Kind::CursorRight, 7)},
       "\x1b[1A\x1b[12B\x1b[7C"},
      {"erasing to the end of the screen", {DrawStep::of(Kind::EraseBelow)}, "\x1b[J"},
      {"a count of none moves nothing",
       {DrawStep::of(Kind::Backspace, 0), DrawStep::of(Kind::CursorUp, 0),
        DrawStep::of(Kind::CursorDown, -1), DrawStep::of(Kind::CursorRight, 0)},
       ""},
  };
  for (const VtCase& testCase : cases) {
    EXPECT_EQ(vtSequencesOf(testCase.steps), testCase.bytes) << testCase.what;
  }
}

}  // namespace
}  // namespace cuepick
