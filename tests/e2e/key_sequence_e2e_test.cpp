// Keys whose bytes arrive apart, as over a slow link, and the lone Esc that
// is told from them by the pause after it.

#include <algorithm>
#include <chrono>
#include <vector>

#include "e2e_support.hpp"

namespace cuepick::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Lets `pause` pass while the program's output keeps being read.
void wait(PtySession& session, std::chrono::milliseconds pause) {
  session.waitUntil([] { return false; }, pause);
}

std::size_t complaints(const PtySession& session) {
  return occurrences(session.transcript(), kUnrecognized);
}

// How long the program waits for the next byte of a key before it takes
// what came as all of it.
constexpr std::chrono::milliseconds kProgramsWaitForTheRest = 250ms;
// The gaps are the test's own sleeps: on a busy machine one may outlast the
// program's wait, and the attempt shows nothing. Such an attempt is made
// again, in a new session, this many times in all.
constexpr std::size_t kAttempts = 3;

// Types `pieces` `gap` apart. Whether each came within the program's wait
// of the one before, counted from before that one was written to after
// this one was, so that however late the program read a piece, the next
// came in time.
bool typedApart(PtySession& session, const std::vector<std::string>& pieces,
                std::chrono::milliseconds gap) {
  bool inTime = true;
  Clock::time_point previousStarted{};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) {
      wait(session, gap);
    }
    const Clock::time_point started = Clock::now();
    if (!session.type(pieces[i])) {
      return false;
    }
    if (i > 0 && Clock::now() - previousStarted >= kProgramsWaitForTheRest) {
      inTime = false;
    }
    previousStarted = started;
  }
  return inTime;
}

struct SplitKeyCase {
  const char* name;
  std::vector<std::string> pieces;  // typed one after the other, `gap` apart
  std::chrono::milliseconds gap;

  friend std::ostream& operator<<(std::ostream& out, const SplitKeyCase& c) {
    return out << c.name;
  }
};

class SplitKeyE2e : public E2eCaseTest<SplitKeyCase> {};

// The last byte of the cursor keys is a slot letter: read on its own, it
// would open the prompt.
TEST_P(SplitKeyE2e, IsOneUnrecognizedKeyAndOpensNoSlot) {
  const SplitKeyCase& c = GetParam();
  std::size_t from = 0;
  for (std::size_t attempt = 1;; ++attempt) {
    ASSERT_TRUE(startAtTheMenu());
    from = cuepick().transcript().size();
    if (typedApart(cuepick(), c.pieces, c.gap)) {
      break;
    }
    if (attempt == kAttempts) {
      GTEST_SKIP() << "the machine was too busy to keep the gaps, " << kAttempts << " times";
    }
  }
  PtySession& session = cuepick();
  ASSERT_TRUE(awaitsMenuKey(session, from));
  EXPECT_EQ(session.screen().text(), std::string(kUnrecognized) + "\n" + kMenuOnScreen);
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_EQ(complaints(session), 1U);
  EXPECT_EQ(session.transcript().find(kPromptLine), std::string::npos);
  EXPECT_TRUE(romHolds());
}

INSTANTIATE_TEST_SUITE_P(
    SlowLink, SplitKeyE2e,
    ::testing::Values(SplitKeyCase{"up_100ms", {"\x1b", "[", "A"}, 100ms},
                      SplitKeyCase{"right_60ms", {"\x1b", "[", "C"}, 60ms},
                      SplitKeyCase{"down_200ms", {"\x1b", "[", "B"}, 200ms},
                      SplitKeyCase{"f10_each_byte_100ms", {"\x1b", "[", "2", "1", "~"}, 100ms},
                      SplitKeyCase{"ctrl_left_after_the_introducer", {"\x1b[", "1;5D"}, 200ms},
                      SplitKeyCase{"ss3_up_100ms", {"\x1b", "O", "A"}, 100ms},
                      SplitKeyCase{"ss3_f1_200ms", {"\x1b", "O", "P"}, 200ms}),
    byCaseName);

struct EscThenLetterCase {
  const char* name;
  std::chrono::milliseconds gap;  // between Esc and c

  friend std::ostream& operator<<(std::ostream& out, const EscThenLetterCase& c) {
    return out << c.name;
  }
};

class EscThenLetterE2e : public E2eCaseTest<EscThenLetterCase> {};

// Esc by itself is answered within half a second, and a letter typed after
// it by a person, even quickly, is a key of its own. A busy machine may be
// late with one answer, so Esc is pressed again, up to kAttempts times in
// all, until one comes in time; a program that waits too long never does.
TEST_P(EscThenLetterE2e, EscIsAnsweredAndTheLetterOpensItsSlot) {
  const EscThenLetterCase& c = GetParam();
  ASSERT_TRUE(startAtTheMenu());
  PtySession& session = cuepick();
  std::size_t presses = 0;
  if (c.gap > 0ms) {
    ASSERT_TRUE(session.type("\x1b"));
    ++presses;
    wait(session, c.gap);
  } else {
    Clock::duration quickest = Clock::duration::max();
    while (presses < kAttempts && quickest >= 500ms) {
      const std::size_t from = session.transcript().size();
      const Clock::time_point pressed = Clock::now();
      ASSERT_TRUE(session.type("\x1b"));
      ++presses;
      ASSERT_TRUE(session.waitForOutput(kMenuLastLine, from)) << "no answer to Esc";
      quickest = std::min(quickest, Clock::now() - pressed);
    }
    EXPECT_LT(quickest, 500ms) << "no answer to Esc within half a second";
  }
  std::size_t from = session.transcript().size();
  ASSERT_TRUE(session.type("c"));
  ASSERT_TRUE(session.waitForOutput(kPromptLine, from)) << session.screen().text();
  EXPECT_EQ(complaints(session), presses);
  from = session.transcript().size();
  session.type("1f\r");
  ASSERT_TRUE(awaitsMenuKey(session, from));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x1F}}));
}

INSTANTIATE_TEST_SUITE_P(Pauses, EscThenLetterE2e,
                         ::testing::Values(EscThenLetterCase{"after_the_answer", 0ms},
                                           EscThenLetterCase{"typed_100ms_later", 100ms}),
                         byCaseName);

}  // namespace
}  // namespace cuepick::e2e
