/*
 * Runs WindowsConsolePort on the console of the test process: keys are written into the console
 * input through a second handle, and standard input is a pipe. The fixture takes raw mode before
 * each test and skips where there is no console. Whatever a test types or brings is queued before
 * the port is asked to read, so one thread is enough.
 */
#include "platform/windows/console_port.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/console_input.hpp"
#include "platform/windows/handle.hpp"

namespace cuepick {
namespace {

using namespace std::chrono_literals;

// CONIN$ and CONOUT$ name the console itself, even when the standard handles are redirected.
// Sharing is allowed both ways because the test and the port each open CONIN$.
Handle openConsoleDevice(const wchar_t* name) {
  return Handle(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr));
}

INPUT_RECORD focusEvent() {
  INPUT_RECORD record{};
  record.EventType = FOCUS_EVENT;
  record.Event.FocusEvent.bSetFocus = TRUE;
  return record;
}

// The port over this process's console, with a pipe as its standard input;
// the console input emptied before and after.
class WindowsConsolePortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD mode = 0;
    if (!typing_.valid() || GetConsoleMode(typing_.get(), &mode) == FALSE) {
      GTEST_SKIP() << "the test runs without a console";
    }
    FlushConsoleInputBuffer(typing_.get());
    port_ = std::make_unique<WindowsConsolePort>(
        openConsoleDevice(L"CONIN$"), openConsoleDevice(L"CONOUT$"), pipe_.readEnd,
        GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE));
    ASSERT_EQ(port_->takeRawMode().outcome, RawMode::Outcome::Held);
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when there is no port, and the pipe still has to
    // be closed. The port goes first, as it was given the pipe's read end.
    if (port_) {
      port_.reset();
      FlushConsoleInputBuffer(typing_.get());
    }
    CloseHandle(pipe_.writeEnd);
    CloseHandle(pipe_.readEnd);
  }

  void type(const std::vector<INPUT_RECORD>& records) const {
    for (const INPUT_RECORD& record : records) {
      DWORD written = 0;
      ASSERT_NE(WriteConsoleInputW(typing_.get(), &record, 1, &written), FALSE);
    }
  }

  const Handle typing_ = openConsoleDevice(L"CONIN$");
  Pipe pipe_;
  std::unique_ptr<WindowsConsolePort> port_;
};

TEST_F(WindowsConsolePortTest, ReadsTheNextKeyRecordWithinTheTimeGiven) {
  struct Case {
    const char* what;
    std::vector<INPUT_RECORD> typed;
    InputRead::Status status;
    char16_t character;
  };
  const Case cases[] = {
      {"nothing typed", {}, InputRead::Status::TimedOut, 0},
      {"a focus event alone, which is no key", {focusEvent()}, InputRead::Status::TimedOut, 0},
      {"a key", {keyPress(L'x', 'X')}, InputRead::Status::Record, u'x'},
      {"a focus event before a key",
       {focusEvent(), keyPress(L'y', 'Y')},
       InputRead::Status::Record,
       u'y'},
  };
  for (const Case& c : cases) {
    // A record left from the case before would otherwise be read as this one's.
    FlushConsoleInputBuffer(typing_.get());
    type(c.typed);
    const InputRead read = port_->readKeyInput(50ms);
    EXPECT_EQ(read.status, c.status) << c.what;
    // After a time-out the character has to be 0, so a skipped focus event must leave nothing in
    // the record.
    EXPECT_EQ(read.record.character, c.character) << c.what;
  }
}

// Standard input is read while the console is watched: the key typed
// meanwhile is taken out of the console then, and is still the next key.
TEST_F(WindowsConsolePortTest, AKeyTypedWhileStandardInputWasReadIsTheNextKey) {
  type({keyPress(L'q', 'Q')});
  pipe_.bring("1f\n");
  std::array<unsigned char, 16> buffer{};
  ASSERT_EQ(port_->readStandardInput(buffer), 3U);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 3), "1f\n");
  // Starts at 1, so that a failed call is not taken for an empty queue.
  DWORD left = 1;
  GetNumberOfConsoleInputEvents(typing_.get(), &left);
  EXPECT_EQ(left, 0U);

  // The console queue was just seen empty, so with no time to wait the key can only come from what
  // the port kept. The read after it must time out: a kept key is handed out once.
  const InputRead read = port_->readKeyInput(0ms);
  EXPECT_EQ(read.status, InputRead::Status::Record);
  EXPECT_EQ(read.record.character, u'q');
  EXPECT_EQ(port_->readKeyInput(0ms).status, InputRead::Status::TimedOut);
}

}  // namespace
}  // namespace cuepick
