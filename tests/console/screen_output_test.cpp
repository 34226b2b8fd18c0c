#include "console/screen_output.hpp"

#include <gtest/gtest.h>

namespace cuepick {
namespace {

TEST(ScreenOutput, HoldsTextUntilTakenAndRecordsTheScreenSinceItsClearing) {
  ScreenOutput output(true);
  output.add("menu\n");
  output.clear("<clear>");
  output.add("prompt\n");
  EXPECT_TRUE(output.hasPending());
  EXPECT_EQ(output.takePending(), "menu\n<clear>prompt\n");
  EXPECT_FALSE(output.hasPending());
  EXPECT_EQ(output.takePending(), "");
  output.add("more");
  EXPECT_EQ(output.screen(), "prompt\nmore");  // taking the text keeps the screen
}

TEST(ScreenOutput, OutputThatIsNoConsoleKeepsNoScreen) {
  ScreenOutput output(false);
  output.add("menu\n");
  EXPECT_EQ(output.screen(), "");
  EXPECT_EQ(output.takePending(), "menu\n");
}

}  // namespace
}  // namespace cuepick
