/*
 * Checks that OutputMode turns on the text modes for as long as it lives and then gives back the
 * mode it found, whether through its destructor, an early restore or the control handler. The
 * fixture saves the console's real mode before each test and sets it again afterwards, since the
 * tests put the console into modes of their own. Every expectation reads the mode from the
 * console, not from the object.
 */
#include "platform/windows/output_mode.hpp"

#include <gtest/gtest.h>

#include "platform/windows/control_event.hpp"
#include "platform/windows/handle.hpp"

namespace cuepick {
namespace {

constexpr DWORD kTextModes = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;

struct ParentMode {
  const char* name;
  DWORD parent;
  DWORD whileSet;
};

// The parent's other settings are kept, except the line feed without a
// return, which would break every text.
constexpr ParentMode kParentModes[] = {
    {"none", 0, kTextModes},
    {"wrap alone", ENABLE_WRAP_AT_EOL_OUTPUT, kTextModes},
    {"processed alone", ENABLE_PROCESSED_OUTPUT, kTextModes},
    {"terminal sequences without return",
     ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN,
     kTextModes | ENABLE_VIRTUAL_TERMINAL_PROCESSING},
};

class OutputModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!output_.valid() || GetConsoleMode(output_.get(), &own_) == FALSE) {
      GTEST_SKIP() << "the test runs without a console";
    }
  }
  void TearDown() override {
    // TearDown runs even when SetUp has skipped the test, so the handle may be invalid here.
    if (output_.valid()) {
      SetConsoleMode(output_.get(), own_);
    }
  }

  DWORD mode() const {
    DWORD now = 0;
    GetConsoleMode(output_.get(), &now);
    return now;
  }

  const Handle output_{CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr)};
  DWORD own_ = 0;
};

TEST_F(OutputModeTest, SetsTheTextModesAndGivesTheParentsModeBack) {
  for (const ParentMode& row : kParentModes) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(SetConsoleMode(output_.get(), row.parent), FALSE);
    {
      const OutputMode outputMode(output_.get());
      EXPECT_EQ(mode(), row.whileSet);
    }
    EXPECT_EQ(mode(), row.parent);
    // Given back early, before the process is ended: once only.
    OutputMode restored(output_.get());
    // The destructor runs as well at the end of this round, after the explicit calls.
    restored.restore();
    EXPECT_EQ(mode(), row.parent);
    // No parent mode in the table equals kTextModes, so a second restore that wrote the parent's
    // mode again would show in the next check.
    ASSERT_NE(SetConsoleMode(output_.get(), kTextModes), FALSE);
    restored.restore();
    EXPECT_EQ(mode(), kTextModes);
  }
}

TEST_F(OutputModeTest, TheControlHandlerGivesTheParentsModeBack) {
  const auto controlEvent = [](DWORD event) {
    return deliverControlEvent(restoreOutputModeOnControlEvent, event);
  };
  // Zero stands for the parent's mode here: it has neither text mode, so both setting and giving
  // back are visible.
  ASSERT_NE(SetConsoleMode(output_.get(), 0), FALSE);
  {
    const OutputMode outputMode(output_.get());
    ASSERT_EQ(mode(), kTextModes);
    // FALSE: the default action, ending the process, follows.
    EXPECT_EQ(controlEvent(CTRL_CLOSE_EVENT), FALSE);
    EXPECT_EQ(mode(), 0U);
    ASSERT_NE(SetConsoleMode(output_.get(), kTextModes), FALSE);
  }
  // Once the mode is given back the handler leaves the console alone.
  ASSERT_NE(SetConsoleMode(output_.get(), ENABLE_WRAP_AT_EOL_OUTPUT), FALSE);
  // The mode is now wrap alone, which is neither the parent's zero nor kTextModes, so a handler
  // that wrote either of them would be caught.
  EXPECT_EQ(controlEvent(CTRL_BREAK_EVENT), FALSE);
  EXPECT_EQ(mode(), static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT));
}

}  // namespace
}  // namespace cuepick
