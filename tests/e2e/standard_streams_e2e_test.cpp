// Started without the usual standard streams: with no controlling terminal,
// with the standard descriptors closed, or with standard output redirected
// to a file. The ROM image never receives the program's text.

#include <optional>
#include <string>

#include "e2e_support.hpp"

namespace cuepick::e2e {
namespace {

struct NoTerminalCase {
  const char* name;
  bool withRom;
  std::string output;  // all of standard output

  friend std::ostream& operator<<(std::ostream& out, const NoTerminalCase& c) {
    return out << c.name;
  }
};

class NoTerminalE2e : public ::testing::TestWithParam<NoTerminalCase> {};

// Without a controlling terminal no key can ever come: one complaint, one
// line on standard error, status 1, and no loop.
TEST_P(NoTerminalE2e, EndsWithStatus1AndOneErrorLine) {
  const NoTerminalCase& c = GetParam();
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  SessionOptions options{.launch = Launch::WithoutTerminal, .captureStandardError = true};
  if (c.withRom) {
    options.arguments = {rom};
  }
  PtySession session(options);

  // Still running means the loop spins: its output is not worth printing.
  ASSERT_TRUE(exitedWith(session.waitForExit(), 1));
  EXPECT_EQ(session.transcript(), c.output);
  const std::string error = session.errorOutput();
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
  EXPECT_TRUE(sameBytes(readFile(rom), romContents()));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, NoTerminalE2e,
    ::testing::Values(NoTerminalCase{"at_the_menu", true,
                                     std::string(kMenuText) + "Unrecognized input.\n"},
                      NoTerminalCase{"at_the_usage_text", false,
                                     "Usage: cuepick rom.smc\nPress any key to exit."}),
    byCaseName);

struct ClosedDescriptorsCase {
  const char* name;
  // /dev/null cannot be opened either (bound over by a file the program may
  // not read), so the closed descriptors stay closed.
  bool devNullUnreadable;

  friend std::ostream& operator<<(std::ostream& out, const ClosedDescriptorsCase& c) {
    return out << c.name;
  }
};

class ClosedDescriptorsE2e : public ::testing::TestWithParam<ClosedDescriptorsCase> {};

TEST_P(ClosedDescriptorsE2e, RomImageNeverReceivesTheMenuText) {
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents(), 0666);
  SessionOptions options{.arguments = {rom}, .closeStandardDescriptors = true};
  if (GetParam().devNullUnreadable) {
    if (const std::optional<std::string> reason = mountNamespaceUnavailable()) {
      GTEST_SKIP() << *reason;
    }
    options.devNullReplacement = folder.create("unreadable", "", 0);
    options.dropPrivileges = true;
  }
  PtySession session(options);

  // Nothing reaches the screen; the keys still come from the terminal: one
  // unrecognized key, a slot (standard input is closed or empty, so no entry
  // comes), then Z and the key that ends the program.
  ASSERT_TRUE(session.waitForRawMode());
  session.type("qczx");
  EXPECT_TRUE(exitedWith(session.waitForExit(), 0));
  EXPECT_TRUE(sameBytes(readFile(rom), romContents()));
}

INSTANTIATE_TEST_SUITE_P(Start, ClosedDescriptorsE2e,
                         ::testing::Values(ClosedDescriptorsCase{"dev_null_fills_them", false},
                                           ClosedDescriptorsCase{"dev_null_unreadable", true}),
                         byCaseName);

TEST(RedirectedOutputE2e, TranscriptIsPlainText) {
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  const std::string transcript = folder.path("transcript.txt");
  PtySession session({.arguments = {rom}, .standardOutputFile = transcript});

  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(transcript, kMenuLastLine, 1); }));
  ASSERT_TRUE(session.waitForRawMode());
  session.type("q");
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(transcript, kMenuLastLine, 2); }));
  ASSERT_TRUE(session.waitForRawMode());
  session.type("c");
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(transcript, kPromptLine, 1); }));
  session.type("1f\r");
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(transcript, kMenuLastLine, 3); }));
  ASSERT_TRUE(session.waitForRawMode());
  session.type("z");
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(transcript, kQuitText, 1); }));
  ASSERT_TRUE(session.waitForRawMode());
  session.type("x");
  EXPECT_TRUE(exitedWith(session.waitForExit(), 0));

  EXPECT_EQ(readFile(transcript), std::string(kMenuText) + "Unrecognized input.\n" +
                                      std::string(kMenuText) + std::string(kPromptText) +
                                      std::string(kMenuText) + std::string(kQuitText));
  EXPECT_TRUE(sameBytes(readFile(rom), withByte(romContents(), kSlotC, 0x1F)));
}

}  // namespace
}  // namespace cuepick::e2e
