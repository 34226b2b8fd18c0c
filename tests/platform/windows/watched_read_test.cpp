#include "platform/windows/watched_read.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/windows/console_input.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/raw_mode.hpp"

namespace cuepick {
namespace {

// The console input in raw mode, emptied before and after, as the prompt
// finds it: Ctrl+C is a record, not the end of the process.
class WatchedReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD mode = 0;
    if (!input_.valid() || GetConsoleMode(input_.get(), &mode) == FALSE) {
      GTEST_SKIP() << "the test runs without a console";
    }
    rawMode_.emplace(input_.get());
    ASSERT_TRUE(rawMode_->active());
    FlushConsoleInputBuffer(input_.get());
  }
  void TearDown() override {
    if (rawMode_) {
      FlushConsoleInputBuffer(input_.get());
    }
  }

  void type(const INPUT_RECORD& record) const {
    DWORD written = 0;
    ASSERT_NE(WriteConsoleInputW(input_.get(), &record, 1, &written), FALSE);
  }

  const Handle input_{CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr)};
  std::optional<ConsoleRawMode> rawMode_;
};

TEST_F(WatchedReadTest, KeysTypedWhileThePipeWaitsAreHandedOnAndTheBytesRead) {
  Pipe pipe;
  std::array<unsigned char, 16> buffer{};
  std::wstring typed;
  type(keyPress(L'a', 'A'));
  // The pipe brings its bytes once the key typed meanwhile is taken.
  const WatchedRead read =
      readWatchingConsole(pipe.readEnd, buffer, input_.get(), [&](const INPUT_RECORD& record) {
        typed += record.Event.KeyEvent.uChar.UnicodeChar;
        pipe.bring("2c\n");
      });
  EXPECT_FALSE(read.interrupted);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read.got)),
            "2c\n");
  EXPECT_EQ(typed, L"a");
  DWORD left = 1;
  GetNumberOfConsoleInputEvents(input_.get(), &left);
  EXPECT_EQ(left, 0U);
  CloseHandle(pipe.writeEnd);
  CloseHandle(pipe.readEnd);
}

TEST_F(WatchedReadTest, ControlCEndsTheWaitWithNothingRead) {
  Pipe pipe;
  std::array<unsigned char, 16> buffer{};
  std::wstring typed;
  type(keyPress(L'x', 'X'));
  type(keyPress(0x03, 'C', LEFT_CTRL_PRESSED));
  const WatchedRead read = readWatchingConsole(
      pipe.readEnd, buffer, input_.get(),
      [&](const INPUT_RECORD& record) { typed += record.Event.KeyEvent.uChar.UnicodeChar; });
  EXPECT_TRUE(read.interrupted);
  EXPECT_EQ(read.got, 0U);
  EXPECT_EQ(typed, L"x");
  // What the pipe brings afterwards goes to the read left waiting, never
  // into the buffer. The read end stays open: that read may not have begun.
  pipe.bring("2c\n");
  CloseHandle(pipe.writeEnd);
  EXPECT_EQ(buffer, (std::array<unsigned char, 16>{}));
}

TEST(WatchedRead, WithoutAConsoleItIsAPlainRead) {
  Pipe pipe;
  pipe.bring("1f");
  CloseHandle(pipe.writeEnd);
  std::array<unsigned char, 16> buffer{};
  bool typed = false;
  const WatchedRead read = readWatchingConsole(pipe.readEnd, buffer, INVALID_HANDLE_VALUE,
                                               [&](const INPUT_RECORD&) { typed = true; });
  EXPECT_EQ(read.got, 2U);
  EXPECT_FALSE(read.interrupted);
  EXPECT_FALSE(typed);
  // At the end of the pipe: nothing more, and no failure.
  EXPECT_EQ(
      readWatchingConsole(pipe.readEnd, buffer, INVALID_HANDLE_VALUE, [](const INPUT_RECORD&) {})
          .got,
      0U);
  CloseHandle(pipe.readEnd);
}

}  // namespace
}  // namespace cuepick
