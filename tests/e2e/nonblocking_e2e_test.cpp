// Descriptors that whoever started the program left non-blocking: a read or
// write that would block waits, and is neither the end of input nor a failure.

#include <chrono>
#include <string>
#include <thread>

#include "e2e_support.hpp"

namespace cuepick::e2e {
namespace {

class NonBlockingE2e : public E2eTest {};

TEST_F(NonBlockingE2e, TerminalEntryTypedAtThePromptIsWritten) {
  ASSERT_TRUE(startAtTheMenu({.nonBlockingTerminal = true}));
  PtySession& session = cuepick();
  ASSERT_TRUE(patch(session, 'c', "1f\r"));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_EQ(session.transcript().find(kNoEntry), std::string::npos);
  EXPECT_TRUE(romHolds({{kSlotC, 0x1F}}));
}

// The test reads nothing for a while, so the terminal's output buffer fills
// and the program's writes would block.
TEST_F(NonBlockingE2e, TerminalShowsEveryScreenOfAFastKeyStream) {
  constexpr std::size_t kKeys = 400;
  ASSERT_TRUE(startAtTheMenu({.nonBlockingTerminal = true}));
  PtySession& session = cuepick();
  const std::size_t from = session.transcript().size();
  ASSERT_TRUE(session.type(std::string(kKeys, 'q')));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto screens = [&] {
    return occurrences(session.transcript().substr(from), kMenuLastLine);
  };
  EXPECT_TRUE(session.waitUntil([&] { return screens() == kKeys; }))
      << screens() << " screens of " << kKeys;
  EXPECT_EQ(occurrences(session.transcript().substr(from), kUnrecognized), kKeys);
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds());
}

TEST_F(NonBlockingE2e, PipeEntryDeliveredLaterIsWritten) {
  ASSERT_TRUE(startAtTheMenu({.input = FromNonBlockingPipe{}}));
  PtySession& session = cuepick();
  std::size_t from = session.transcript().size();
  session.type("c");
  ASSERT_TRUE(session.waitForOutput(kPromptLine, from)) << session.screen().text();
  // The prompt waits for the entry instead of taking the empty pipe for its end.
  session.waitUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(session.transcript().find(kNoEntry), std::string::npos);
  from = session.transcript().size();
  ASSERT_TRUE(session.feedStandardInput("3c\n"));
  ASSERT_TRUE(awaitsMenuKey(session, from));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x3C}}));
}

}  // namespace
}  // namespace cuepick::e2e
