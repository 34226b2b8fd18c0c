// What keeps the user's ROM image and terminal safe: write-through, end of
// input, no terminal, closed descriptors, signals and a redirected standard
// output.

#include <csignal>

#include "e2e_support.hpp"

namespace cuepick::e2e {
namespace {

// Starts cuepick under awkward conditions, ends it by keys or by a signal, and compares how it
// ended, what it printed and which bytes the ROM image holds with what the test expects. The
// fixture tests start it with startAtTheMenu() and reach it through cuepick(). The others declare
// a ScratchFolder before their PtySession, so that the session is destroyed first, while its files
// still exist. A parameterised row's operator<< lets a failure message name it.
class WriteThroughE2e : public E2eTest {};
class EndOfInputE2e : public E2eTest {};

TEST_F(WriteThroughE2e, ByteIsInTheFileWhileTheMenuWaits) {
  ASSERT_TRUE(startAtTheMenu());
  PtySession& session = cuepick();
  ASSERT_TRUE(patch(session, 'c', "1f\r"));
  // SIGKILL cannot be caught, so the program has no chance to flush or close anything: a byte
  // still in its own buffer would be lost, and romHolds() below would miss it.
  session.sendSignal(SIGKILL);
  const std::optional<ExitStatus> status = session.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGKILL);
  EXPECT_TRUE(romHolds({{kSlotC, 0x1F}}));
}

TEST_F(EndOfInputE2e, EmptyStandardInputWritesNothing) {
  // Keys still come from the terminal, but the entry is read from standard input, which is at its
  // end at once. So c brings the menu back with no line typed.
  ASSERT_TRUE(startAtTheMenu({.input = FromFile{"/dev/null"}}));
  PtySession& session = cuepick();
  ASSERT_TRUE(pressKey(session, "c"));
  EXPECT_EQ(session.screen().text(), std::string(kNoEntry) + "\n" + kMenuOnScreen);
  ASSERT_TRUE(quitWithZ(session, 'Z'));
  EXPECT_TRUE(romHolds());
}

TEST_F(EndOfInputE2e, CtrlDAtThePromptWritesNothingAndALaterEntryStillWorks) {
  ASSERT_TRUE(startAtTheMenu());
  PtySession& session = cuepick();
  // On an empty line the terminal's end-of-file character makes a read return zero bytes without
  // closing anything, which is why a second entry can follow in the same session.
  ASSERT_TRUE(patch(session, 'c', "\x04"));
  EXPECT_EQ(session.screen().text(), std::string(kNoEntry) + "\n" + kMenuOnScreen);
  EXPECT_TRUE(romHolds());
  ASSERT_TRUE(patch(session, 'c', "2b\r"));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x2B}}));
}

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
  // Created in both cases, though passed only when withRom is set, so that the comparison at the
  // end can read it either way.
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
  // The first line break must be the last character: for "x\n" that is 1 == 2 - 1. With empty text
  // npos equals size() - 1, since 0 - 1 wraps round, hence the separate check above.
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
  // Writable by everyone, because the row with dropped privileges must still be able to open the
  // image for writing.
  const std::string rom = folder.create("rom.smc", romContents(), 0666);
  // An open() takes the lowest free descriptor, so with 0 to 2 closed the ROM image itself could
  // become standard output and receive the menu text.
  SessionOptions options{.arguments = {rom}, .closeStandardDescriptors = true};
  if (GetParam().devNullUnreadable) {
    if (const std::optional<std::string> reason = mountNamespaceUnavailable()) {
      GTEST_SKIP() << *reason;
    }
    // Mode 0 does not keep root out, so the program must also run without privileges for /dev/null
    // to be unreadable.
    options.devNullReplacement = folder.create("unreadable", "", 0);
    options.dropPrivileges = true;
  }
  PtySession session(options);

  // Nothing reaches the screen; the keys still come from the terminal: one
  // unrecognized key, a slot (standard input is closed or empty, so no entry
  // comes), then Z and the key that ends the program.
  ASSERT_TRUE(session.waitForKeyMode());
  session.type("qczx");
  EXPECT_TRUE(exitedWith(session.waitForExit(), 0));
  EXPECT_TRUE(sameBytes(readFile(rom), romContents()));
}

INSTANTIATE_TEST_SUITE_P(Start, ClosedDescriptorsE2e,
                         ::testing::Values(ClosedDescriptorsCase{"dev_null_fills_them", false},
                                           ClosedDescriptorsCase{"dev_null_unreadable", true}),
                         byCaseName);

struct SignalCase {
  const char* name;
  int number;

  friend std::ostream& operator<<(std::ostream& out, const SignalCase& c) { return out << c.name; }
};

class SignalE2e : public ::testing::TestWithParam<SignalCase> {};

// Every signal that ends a process by default and can be caught.
TEST_P(SignalE2e, WhileAKeyIsAwaitedLeavesTheTerminalAsItWasAndEndsBySignal) {
  const int signalNumber = GetParam().number;
#ifdef SIGRTMIN
  if (signalNumber >= SIGRTMIN && signalNumber < SIGRTMAX && cuepickEmulator()) {
    GTEST_SKIP() << "qemu-user keeps the first real-time signals of the host for itself: "
                    "they never reach the emulated program's handler";
  }
#endif
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  PtySession session({.arguments = {rom}});

  ASSERT_TRUE(awaitsMenuKey(session));
  session.sendSignal(signalNumber);
  const std::optional<ExitStatus> status = session.waitForExit();
  ASSERT_TRUE(status);
  // Restoring the terminal and then calling exit() is not enough: whoever waits for the process
  // must see that the signal ended it.
  EXPECT_FALSE(status->exited);
  EXPECT_EQ(status->signal, signalNumber);
  EXPECT_TRUE(sameTerminalSettings(session.terminalSettings(), session.initialTerminalSettings()));
  EXPECT_TRUE(sameBytes(readFile(rom), romContents()));
}

// Filled at run time, since SIGRTMIN and SIGRTMAX need not be constants (glibc computes them by a
// call). SIGKILL has no row because no handler can run for it.
std::vector<SignalCase> endingSignals() {
  std::vector<SignalCase> signals{
      {"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},
      {"SIGQUIT", SIGQUIT},     {"SIGILL", SIGILL},
      {"SIGTRAP", SIGTRAP},     {"SIGABRT", SIGABRT},
      {"SIGBUS", SIGBUS},       {"SIGFPE", SIGFPE},
      {"SIGUSR1", SIGUSR1},     {"SIGSEGV", SIGSEGV},
      {"SIGUSR2", SIGUSR2},     {"SIGPIPE", SIGPIPE},
      {"SIGALRM", SIGALRM},     {"SIGTERM", SIGTERM},
      {"SIGXCPU", SIGXCPU},     {"SIGVTALRM", SIGVTALRM},
      {"SIGPROF", SIGPROF},     {"SIGSYS", SIGSYS},
#ifdef SIGSTKFLT
      {"SIGSTKFLT", SIGSTKFLT},
#endif
#ifdef SIGPOLL
      {"SIGIO", SIGPOLL},
#endif
#ifdef SIGPWR
      {"SIGPWR", SIGPWR},
#endif
#ifdef SIGRTMIN
      {"SIGRTMIN", SIGRTMIN},   {"SIGRTMIN_plus_1", SIGRTMIN + 1},
      {"SIGRTMAX", SIGRTMAX},
#endif
  };
  return signals;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalE2e, ::testing::ValuesIn(endingSignals()), byCaseName);

// Signals the caller had ignored when starting the program stay ignored.
TEST(SignalE2e, IgnoredByTheCallerStayIgnored) {
  const std::vector<int> ignored{SIGUSR1, SIGALRM, SIGPIPE, SIGTERM, SIGVTALRM};
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  // An ignored signal stays ignored across exec, whereas a caught one goes back to its default.
  // The program therefore sees these as ignored at its start and must not install handlers over
  // them.
  PtySession session({.arguments = {rom}, .ignoredSignals = ignored});

  ASSERT_TRUE(awaitsMenuKey(session));
  for (const int signalNumber : ignored) {
    session.sendSignal(signalNumber);
  }
  ASSERT_TRUE(pressKey(session, "?"));
  EXPECT_TRUE(quitWithZ(session));
}

TEST(RedirectedOutputE2e, TranscriptIsPlainText) {
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  const std::string transcript = folder.path("transcript.txt");
  PtySession session({.arguments = {rom}, .standardOutputFile = transcript});

  // Counts cover the whole file so far: one menu at the start, two after q, three after the entry.
  // Reading the file replaces watching the screen, and each wait keeps the next key from being
  // typed too early.
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(transcript, kMenuLastLine, 1); }));
  ASSERT_TRUE(session.waitForKeyMode());
  session.type("q");
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(transcript, kMenuLastLine, 2); }));
  ASSERT_TRUE(session.waitForKeyMode());
  session.type("c");
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(transcript, kPromptLine, 1); }));
  session.type("1f\r");
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(transcript, kMenuLastLine, 3); }));
  ASSERT_TRUE(session.waitForKeyMode());
  session.type("z");
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(transcript, kQuitText, 1); }));
  ASSERT_TRUE(session.waitForKeyMode());
  session.type("x");
  EXPECT_TRUE(exitedWith(session.waitForExit(), 0));

  // Compared as a whole, so a sequence that clears the screen, or the typed characters themselves,
  // would show up as a difference.
  EXPECT_EQ(readFile(transcript), std::string(kMenuText) + "Unrecognized input.\n" +
                                      std::string(kMenuText) + std::string(kPromptText) +
                                      std::string(kMenuText) + std::string(kQuitText));
  EXPECT_TRUE(sameBytes(readFile(rom), withByte(romContents(), kSlotC, 0x1F)));
}

}  // namespace
}  // namespace cuepick::e2e
