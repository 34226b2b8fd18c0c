// Descriptors that whoever started the program left non-blocking: a read or
// write that would block waits, and is neither the end of input nor a failure.

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "e2e_support.hpp"

namespace cuepick::e2e {
namespace {

// How many times the process has gone to sleep of its own accord, as /proc
// counts them; nothing without /proc.
std::optional<long> sleepsSoFar(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string field = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, field.size(), field) == 0) {
      return std::stol(line.substr(field.size()));
    }
  }
  return std::nullopt;
}

// Waits, reading none of the program's output, until it sleeps in a wait
// after more than `sleepsBefore` sleeps: it has done all it could with what
// it was given, and stays so until it is given more. The number of sleeps;
// nothing when that does not come within the wait limit.
std::optional<long> waitUntilAsleep(pid_t pid, long sleepsBefore = -1) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  for (;;) {
    const std::optional<long> sleeps = sleepsSoFar(pid);
    if (sleeps && *sleeps > sleepsBefore && processState(pid) == 'S') {
      return sleeps;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(1ms);
  }
}

class NonBlockingE2e : public E2eTest {};

TEST_F(NonBlockingE2e, TerminalEntryTypedAtThePromptIsWritten) {
  ASSERT_TRUE(startAtTheMenu({.nonBlockingTerminal = true}));
  PtySession& session = cuepick();
  ASSERT_TRUE(patch(session, 'c', "1f\r"));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_EQ(session.transcript().find(kNoEntry), std::string::npos);
  EXPECT_TRUE(romHolds({{kSlotC, 0x1F}}));
}

// The test reads nothing until the program has done all it can: the output
// of 400 screens is more than the terminal holds, so its writes would block.
TEST_F(NonBlockingE2e, TerminalShowsEveryScreenOfAFastKeyStream) {
  constexpr std::size_t kKeys = 400;
  ASSERT_TRUE(startAtTheMenu({.nonBlockingTerminal = true}));
  PtySession& session = cuepick();
  const std::optional<long> atTheMenu = waitUntilAsleep(session.pid());
  ASSERT_TRUE(atTheMenu) << "the program never waits at the menu";
  const std::size_t from = session.transcript().size();
  ASSERT_TRUE(session.type(std::string(kKeys, 'q')));
  ASSERT_TRUE(waitUntilAsleep(session.pid(), *atTheMenu))
      << "the program never waits after the keys";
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
  const std::optional<long> atTheMenu = waitUntilAsleep(session.pid());
  ASSERT_TRUE(atTheMenu) << "the program never waits at the menu";
  std::size_t from = session.transcript().size();
  session.type("c");
  ASSERT_TRUE(session.waitForOutput(kPromptLine, from)) << session.screen().text();
  // The prompt waits for the entry instead of taking the empty pipe for its
  // end: asleep after the prompt, the program has said nothing of an end.
  ASSERT_TRUE(waitUntilAsleep(session.pid(), *atTheMenu)) << "the prompt never waits";
  session.pump();
  EXPECT_EQ(session.transcript().find(kNoEntry), std::string::npos);
  from = session.transcript().size();
  ASSERT_TRUE(session.feedStandardInput("3c\n"));
  ASSERT_TRUE(awaitsMenuKey(session, from));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x3C}}));
}

}  // namespace
}  // namespace cuepick::e2e
