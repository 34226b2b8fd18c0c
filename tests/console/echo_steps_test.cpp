/*
 * Checks how echoSteps takes a line editor's echo apart into text, cursor moves and erasures. Each
 * row of the one table pairs an echo with the full list of steps expected, so a step too many, too
 * few or out of order fails it.
 */
#include "console/echo_steps.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace cuepick {

// How a step is shown when a check fails.
void PrintTo(const EchoStep& step, std::ostream* out) {
  *out << "{kind " << static_cast<int>(step.kind) << ", \"" << step.text << "\", " << step.count
       << "}";
}

namespace {

using K = EchoStep::Kind;

EchoStep text(std::string_view shown) {
  return {K::Text, shown, 0};
}
// EraseBelow is expected with the default count of 0; the cursor moves name theirs.
EchoStep step(K kind, int count = 0) {
  return {kind, {}, count};
}

TEST(EchoSteps, TakesTheEditorsSequencesOutOfTheText) {
  struct Case {
    const char* what;
    std::string_view echo;
    std::vector<EchoStep> steps;
  };
  // A move without a number counts as 1. Text on both sides of a dropped sequence stays two steps,
  // so a and b are not joined.
  const Case cases[] = {
      {"plain text", "1f", {text("1f")}},
      {"nothing", "", {}},
      {"control characters stay text", "\b \b\r\n", {text("\b \b\r\n")}},
      {"a redraw from the line's start",
       "\r\x1b[12C\x1b[J756\r\x1b[13C",
       {text("\r"), step(K::CursorRight, 12), step(K::EraseBelow), text("756\r"),
        step(K::CursorRight, 13)}},
      {"rows up and down",
       "\x1b[2A\x1b[3Bx",
       {step(K::CursorUp, 2), step(K::CursorDown, 3), text("x")}},
      {"a move without a count is by one",
       "\x1b[A\x1b[C",
       {step(K::CursorUp, 1), step(K::CursorRight, 1)}},
      {"other sequences are dropped",
       "a\x1b[1;31mb\x1b[2Jc\x1b"
       "7d",
       {text("a"), text("b"), text("c"), text("d")}},
      {"a sequence cut short is dropped", "a\x1b[12", {text("a")}},
      {"a lone escape at the end is dropped", "a\x1b", {text("a")}},
      {"a count past any screen is dropped", "\x1b[99999999999C", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(echoSteps(c.echo), c.steps) << c.what;
  }
}

}  // namespace
}  // namespace cuepick
