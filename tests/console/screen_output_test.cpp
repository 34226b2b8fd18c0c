/*
 * Checks the two records a ScreenOutput keeps: the pending pieces, which are handed over once, and
 * the text of the current screen, which stays after they are taken.
 */
#include "console/screen_output.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace cuepick {
namespace {

using Pieces = std::vector<ScreenPiece>;

TEST(ScreenOutput, HoldsTextAndClearingsInOrderAndRecordsTheScreenSinceTheLastClearing) {
  ScreenOutput output(true);
  output.add("menu\n");
  output.clear();
  output.add("prompt\n");
  EXPECT_TRUE(output.hasPending());
  // The clearing is no text: it sets the flag of the piece that follows it, so "menu" stays in an
  // unflagged piece before it.
  EXPECT_EQ(output.takePending(), (Pieces{{false, "menu\n"}, {true, "prompt\n"}}));
  EXPECT_FALSE(output.hasPending());
  EXPECT_EQ(output.takePending(), Pieces{});
  output.add("more");
  EXPECT_EQ(output.screen(), "prompt\nmore");  // taking the text keeps the screen
}

TEST(ScreenOutput, SeparatedScreensFollowWhatCameBefore) {
  ScreenOutput output(true);
  output.add("menu\n");
  output.separate("\n");
  output.add("prompt\n");
  // The separator goes out as plain text within one piece, yet the recorded screen starts only
  // after it.
  EXPECT_EQ(output.takePending(), (Pieces{{false, "menu\n\nprompt\n"}}));
  EXPECT_EQ(output.screen(), "prompt\n");
}

TEST(ScreenOutput, OutputThatIsNoConsoleKeepsNoScreen) {
  ScreenOutput output(false);
  output.add("menu\n");
  EXPECT_EQ(output.screen(), "");
  EXPECT_EQ(output.takePending(), (Pieces{{false, "menu\n"}}));
}

}  // namespace
}  // namespace cuepick
