/*
 * Checks, against a real console, that the control handler puts back the mode found before raw
 * mode while a ConsoleRawMode lives, and changes nothing once it is gone.
 */
#include "platform/windows/raw_mode.hpp"

#include <gtest/gtest.h>

#include "platform/windows/control_event.hpp"
#include "platform/windows/handle.hpp"

namespace cuepick {
namespace {

TEST(ConsoleRawMode, TheControlHandlerGivesTheConsoleItsModeBack) {
  const Handle input(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
  DWORD own = 0;
  if (!input.valid() || GetConsoleMode(input.get(), &own) == FALSE) {
    GTEST_SKIP() << "the test runs without a console";
  }
  const auto mode = [&input] {
    DWORD now = 0;
    GetConsoleMode(input.get(), &now);
    return now;
  };
  const auto controlEvent = [](DWORD event) {
    return deliverControlEvent(restoreConsoleModeOnControlEvent, event);
  };
  {
    const ConsoleRawMode rawMode(input.get());
    ASSERT_TRUE(rawMode.active());
    // Without a mode that differs from `own` here, the comparison after the event would pass even
    // if the handler did nothing.
    ASSERT_NE(mode(), own);
    // FALSE: the default action, ending the process, follows.
    EXPECT_EQ(controlEvent(CTRL_BREAK_EVENT), FALSE);
    // Compared while rawMode still lives, so its destruction cannot account for the restored mode.
    EXPECT_EQ(mode(), own);
  }
  // With no key being read the handler leaves the console alone.
  const DWORD other = own ^ ENABLE_ECHO_INPUT;
  // One flipped bit, such as 0x1F7 to 0x1F3, makes a handler that still wrote `own` show up below.
  ASSERT_NE(SetConsoleMode(input.get(), other), FALSE);
  EXPECT_EQ(controlEvent(CTRL_CLOSE_EVENT), FALSE);
  EXPECT_EQ(mode(), other);
  SetConsoleMode(input.get(), own);
}

}  // namespace
}  // namespace cuepick
