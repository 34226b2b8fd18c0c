// The terminal at machine speed: keys typed ahead at the prompt, signal
// characters in bursts at the menu, settings left by the user, a window that
// changes its size, and the entry drawn again where it stands.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "e2e_support.hpp"

namespace cuepick::e2e {
namespace {

// Waits for the prompt written past `from`, then for the menu after it.
::testing::AssertionResult promptThenMenu(PtySession& session, std::size_t from) {
  if (!session.waitForOutput(kPromptLine, from)) {
    return showing(session, "prompt");
  }
  return awaitsMenuKey(session, session.transcript().find(kPromptLine, from));
}

const auto kUsualTerminal = [](termios&) {};

struct EntryCase {
  const char* name;
  char letter;
  const char* typed;  // at the prompt
  std::uint32_t offset;
  std::uint8_t music;
  std::function<void(termios&)> terminalSetup = kUsualTerminal;
};

// Each case typed in one burst with the slot's letter, and typed once the
// prompt shows: the terminal's characters mean the same either way.
class PromptEditingE2e : public ::testing::TestWithParam<std::tuple<EntryCase, bool>> {};

TEST_P(PromptEditingE2e, TerminalCharactersActAsTypedSlowly) {
  const auto& [c, inOneBurst] = GetParam();
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  PtySession session({.arguments = {rom}, .terminalSetup = c.terminalSetup});

  ASSERT_TRUE(awaitsMenuKey(session));
  const std::size_t from = session.transcript().size();
  if (inOneBurst) {
    session.type(std::string(1, c.letter) + c.typed);
  } else {
    session.type(std::string_view(&c.letter, 1));
    ASSERT_TRUE(awaitsEntry(session, from));
    session.type(c.typed);
  }
  ASSERT_TRUE(promptThenMenu(session, from));
  EXPECT_EQ(session.screen().text(), kMenuOnScreen);
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(sameBytes(readFile(rom), withByte(romContents(), c.offset, c.music)));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PromptEditingE2e,
    ::testing::Combine(
        ::testing::Values(EntryCase{"erase", 'a',
                                    "1g\x7f"
                                    "f\r",
                                    kSlotA, 0x1F},
                          EntryCase{"kill", 'b',
                                    "b9\x15"
                                    "2e\r",
                                    kSlotB, 0x2E},
                          EntryCase{"word_erase", 'b',
                                    "b9\x17"
                                    "2e\r",
                                    kSlotB, 0x2E},
                          EntryCase{"erase_of_a_utf8_character", 'c',
                                    "\xc3\xa9\x7f"
                                    "2b\r",
                                    kSlotC, 0x2B, [](termios& t) { t.c_iflag |= IUTF8; }},
                          EntryCase{"erase_set_to_ctrl_h", 'd',
                                    "1g\b"
                                    "f\r",
                                    kSlotD, 0x1F, [](termios& t) { t.c_cc[VERASE] = '\b'; }},
                          EntryCase{"literal_next_quotes_the_erase", 'e',
                                    "\x16\x7f"
                                    "1\r",
                                    kSlotE, 0xF1},
                          EntryCase{"line_feed_ends_the_line", 'c', "4d\n", kSlotC, 0x4D}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "_in_one_burst" : "_at_the_prompt");
    });

TEST(PromptEditingE2e, EntryIsEchoedOnTheTerminalAndErasedFromTheScreen) {
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  PtySession session({.arguments = {rom}});
  const std::string prompt = "\n" + std::string(kPromptLine) + "\n";

  ASSERT_TRUE(awaitsMenuKey(session));
  const std::size_t from = session.transcript().size();
  session.type("c");
  ASSERT_TRUE(awaitsEntry(session, from));
  session.type("1g\x7f");
  ASSERT_TRUE(session.waitUntil([&] { return session.screen().text() == prompt + "1"; }))
      << session.screen().text();
  EXPECT_EQ(session.screen().cursorColumn(), 1);
  session.type("f7\x15");
  // The entry's row is empty again, and the cursor at its start.
  ASSERT_TRUE(session.waitUntil([&] {
    return session.screen().text() + "\n" == prompt && session.screen().cursorColumn() == 0;
  })) << session.screen().text();
  EXPECT_EQ(session.screen().cursorRow(), 2);
  ASSERT_TRUE(session.waitForRawMode()) << "the terminal left raw mode at the prompt";

  const std::size_t entered = session.transcript().size();
  session.type("3e\r");
  ASSERT_TRUE(awaitsMenuKey(session, entered));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(sameBytes(readFile(rom), withByte(romContents(), kSlotC, 0x3E)));
}

TEST(PromptEditingE2e, EndOfFileTypedAheadIsTheEndOfInput) {
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  PtySession session({.arguments = {rom}});

  ASSERT_TRUE(awaitsMenuKey(session));
  const std::size_t from = session.transcript().size();
  session.type("c\x04");
  ASSERT_TRUE(promptThenMenu(session, from));
  EXPECT_EQ(session.screen().text(), std::string(kNoEntry) + "\n" + kMenuOnScreen);
  ASSERT_TRUE(patch(session, 'c', "1f\r"));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(sameBytes(readFile(rom), withByte(romContents(), kSlotC, 0x1F)));
}

struct SignalKeyCase {
  const char* name;
  const char* key;
  int signalNumber;
};

class PromptSignalKeyE2e : public E2eCaseTest<std::tuple<SignalKeyCase, bool>> {};

TEST_P(PromptSignalKeyE2e, EndsTheProgramBySignalWithNothingWritten) {
  const auto& [c, inOneBurst] = GetParam();
  ASSERT_TRUE(startAtTheMenu());
  PtySession& session = cuepick();
  if (inOneBurst) {
    session.type(std::string("b") + c.key);
  } else {
    const std::size_t from = session.transcript().size();
    session.type("b");
    ASSERT_TRUE(awaitsEntry(session, from));
    session.type(std::string("1") + c.key);
  }
  const std::optional<ExitStatus> status = session.waitForExit();
  ASSERT_TRUE(status) << "the program still runs";
  EXPECT_FALSE(status->exited);
  EXPECT_EQ(status->signal, c.signalNumber);
  EXPECT_TRUE(sameTerminalSettings(session.terminalSettings(), session.initialTerminalSettings()));
  EXPECT_TRUE(romHolds());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PromptSignalKeyE2e,
    ::testing::Combine(::testing::Values(SignalKeyCase{"ctrl_c", "\x03", SIGINT},
                                         SignalKeyCase{"ctrl_backslash", "\x1c", SIGQUIT}),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "_in_one_burst" : "_at_the_prompt");
    });

class MenuBurstE2e : public E2eTest {};

// Signal characters sent at machine speed after a key: every one is a key.
TEST_F(MenuBurstE2e, SignalCharactersBetweenKeysAreKeysAndTheProgramLives) {
  ASSERT_TRUE(startAtTheMenu());
  PtySession& session = cuepick();

  constexpr std::size_t kPairs = 500;
  const std::size_t from = session.transcript().size();
  for (std::size_t i = 0; i < kPairs; ++i) {
    static constexpr std::array<const char*, 3> kSignalKeys{"q\x03", "q\x1c", "q\x1a"};
    ASSERT_TRUE(session.type(kSignalKeys[i % kSignalKeys.size()]));
  }
  std::size_t complaints = 0;
  ASSERT_TRUE(session.waitUntil([&] {
    complaints = occurrences(session.transcript(), kUnrecognized, from);
    return complaints >= 2 * kPairs && session.transcript().ends_with("Z) QUIT PROGRAM\r\n\r\n");
  })) << complaints
      << " complaints";
  EXPECT_EQ(complaints, 2 * kPairs);
  EXPECT_FALSE(session.waitForExit(0ms)) << "the program ended";
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds());
}

// With `stty parmrk` a byte 0xFF would arrive doubled and count as two keys.
TEST(TerminalSettingsE2e, ByteFfWithParmrkSetIsOneKey) {
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  PtySession session(
      {.arguments = {rom}, .terminalSetup = [](termios& t) { t.c_iflag |= PARMRK | INPCK; }});

  ASSERT_TRUE(awaitsMenuKey(session));
  ASSERT_TRUE(pressKey(session, "\xff"));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_EQ(occurrences(session.transcript(), kUnrecognized), 1U);
  EXPECT_TRUE(sameBytes(readFile(rom), romContents()));
}

// On an eight-bit terminal ÿþ is typed as the bytes FF FE, those of a
// UTF-16 byte-order mark at the start of a file.
TEST(TerminalSettingsE2e, TypedBytesLikeAByteOrderMarkAreTheEntry) {
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  PtySession session(
      {.arguments = {rom}, .terminalSetup = [](termios& t) { t.c_iflag &= ~tcflag_t{IUTF8}; }});

  ASSERT_TRUE(awaitsMenuKey(session));
  ASSERT_TRUE(patch(session, 'a',
                    "\xff\xfe"
                    "1f\r"));
  ASSERT_TRUE(patch(session, 'c', "2e\r"));
  ASSERT_TRUE(quitWithZ(session));
  // FF FE: 0xFF * 16 + 0xFE, its low eight bits.
  EXPECT_TRUE(
      sameBytes(readFile(rom), withByte(withByte(romContents(), kSlotA, 0xEE), kSlotC, 0x2E)));
}

class TerminalEncodingE2e : public E2eTest {};

const auto kWithoutIutf8 = [](termios& t) { t.c_iflag &= ~tcflag_t{IUTF8}; };

// On a Latin-1 terminal (IUTF8 off, LANG=C) é is the byte E9 and nothing
// follows it: it is echoed at once, not after the wait for the rest of a
// UTF-8 sequence, and one erase takes it. A busy machine may be late with
// one echo, so the letter is typed again, up to three times in all, until
// one comes in time; a program that waits for more never echoes in time.
TEST_F(TerminalEncodingE2e, EightBitTerminalEchoesALetterAtOnce) {
  ASSERT_TRUE(startAtTheMenu({.terminalSetup = kWithoutIutf8}));
  PtySession& session = cuepick();
  std::size_t from = session.transcript().size();
  session.type("c");
  ASSERT_TRUE(awaitsEntry(session, from));
  std::string erases;
  auto quickest = std::chrono::steady_clock::duration::max();
  while (erases.size() < 3 && quickest >= 100ms) {
    from = session.transcript().size();
    const auto typed = std::chrono::steady_clock::now();
    session.type("\xe9");
    ASSERT_TRUE(session.waitForOutput("\xe9", from));
    quickest = std::min(quickest, std::chrono::steady_clock::now() - typed);
    erases += '\x7f';
  }
  EXPECT_LT(quickest, 100ms);

  from = session.transcript().size();
  session.type(erases + "1f\r");
  ASSERT_TRUE(awaitsMenuKey(session, from));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x1F}}));
}

// GNU screen leaves its windows with IUTF8 off; the UTF-8 locale says what
// the terminal sends: the euro sign is one character, shown and erased whole.
TEST_F(TerminalEncodingE2e, Utf8LocaleMakesACharacterOfASequenceWithoutIutf8) {
  ASSERT_TRUE(startAtTheMenu({.environment = {"LANG=C.UTF-8"}, .terminalSetup = kWithoutIutf8}));
  PtySession& session = cuepick();
  std::size_t from = session.transcript().size();
  session.type("c");
  ASSERT_TRUE(awaitsEntry(session, from));
  session.type(
      "\xe2\x82\xac"
      "1");
  const std::string screen =
      "\n" + std::string(kPromptLine) + "\n" + Screen::kNonAsciiPlaceholder + "1";
  ASSERT_TRUE(session.waitUntil([&] { return session.screen().text() == screen; }))
      << session.screen().text();

  from = session.transcript().size();
  session.type(
      "\x7f\x7f"
      "2f\r");
  ASSERT_TRUE(awaitsMenuKey(session, from));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x2F}}));
}

struct ResizeCase {
  const char* name;
  bool atThePrompt;  // with "1" typed, or at the menu
  // The parent left SIGWINCH ignored, as `trap '' WINCH` does: that hides
  // no resize.
  std::vector<int> ignoredSignals = {};
};

class ResizeE2e : public E2eCaseTest<ResizeCase> {};

// The screen model keeps what a row shows up to the new width, as xterm does:
// without a new drawing the menu would stay cut after widening.
TEST_P(ResizeE2e, NarrowedAndWidenedAgainTheScreenIsDrawnWhole) {
  ASSERT_TRUE(startAtTheMenu({.ignoredSignals = GetParam().ignoredSignals}));
  PtySession& session = cuepick();
  const std::string prompt = "\n" + std::string(kPromptLine) + "\n";
  const std::string_view lastLine = GetParam().atThePrompt ? kPromptLine : kMenuLastLine;
  const std::string whole = GetParam().atThePrompt ? prompt + "1" : kMenuOnScreen;
  if (GetParam().atThePrompt) {
    const std::size_t from = session.transcript().size();
    session.type("c");
    ASSERT_TRUE(awaitsEntry(session, from));
    session.type("1");
    ASSERT_TRUE(session.waitUntil([&] { return session.screen().text() == whole; }));
  }

  for (const int columns : {20, 80}) {
    const std::size_t from = session.transcript().size();
    session.resize(24, columns);
    ASSERT_TRUE(session.waitForOutput(lastLine, from)) << columns << " columns";
    if (GetParam().atThePrompt) {
      ASSERT_TRUE(session.waitUntil([&] { return session.screen().text().ends_with("\n1"); }))
          << session.screen().text();
    }
  }
  EXPECT_EQ(session.screen().text(), whole);

  if (GetParam().atThePrompt) {
    const std::size_t from = session.transcript().size();
    session.type("f\r");
    ASSERT_TRUE(awaitsMenuKey(session, from));
    EXPECT_TRUE(romHolds({{kSlotC, 0x1F}}));
  }
  ASSERT_TRUE(quitWithZ(session));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ResizeE2e,
    ::testing::Values(ResizeCase{"at_the_menu", false}, ResizeCase{"at_the_prompt", true},
                      ResizeCase{"at_the_menu_sigwinch_ignored", false, {SIGWINCH}},
                      ResizeCase{"at_the_prompt_sigwinch_ignored", true, {SIGWINCH}}),
    byCaseName);

struct RedrawSignalCase {
  const char* name;
  int signalNumber;
};

class RedrawInPlaceE2e : public ::testing::TestWithParam<RedrawSignalCase> {};

// With standard output elsewhere the terminal shows the entry alone: a
// redraw draws it again where it stands, from its first row, rather than
// after itself.
TEST_P(RedrawInPlaceE2e, OutputElsewhereTheEntryIsDrawnAgainWhereItIs) {
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  const std::string transcript = folder.path("transcript.txt");
  PtySession session({.arguments = {rom}, .standardOutputFile = transcript});

  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(transcript, kMenuLastLine, 1); }));
  ASSERT_TRUE(session.waitForRawMode());
  session.type("c");
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(transcript, kPromptLine, 1); }));
  session.type("1f");
  ASSERT_TRUE(session.waitUntil([&] { return session.screen().text() == "1f"; }));
  for (int redraw = 0; redraw < 2; ++redraw) {
    const std::size_t from = session.transcript().size();
    session.sendSignal(GetParam().signalNumber);
    ASSERT_TRUE(session.waitForOutput("1f", from)) << "redraw " << redraw;
  }
  EXPECT_EQ(session.screen().text(), "1f");

  session.type("\r");
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(transcript, kMenuLastLine, 2); }));
  ASSERT_TRUE(session.waitForRawMode());
  session.type("z");
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(transcript, kQuitText, 1); }));
  ASSERT_TRUE(session.waitForRawMode());
  session.type("x");
  EXPECT_TRUE(exitedWith(session.waitForExit(), 0));
  EXPECT_TRUE(sameBytes(readFile(rom), withByte(romContents(), kSlotC, 0x1F)));
}

INSTANTIATE_TEST_SUITE_P(Signals, RedrawInPlaceE2e,
                         ::testing::Values(RedrawSignalCase{"sigwinch", SIGWINCH},
                                           RedrawSignalCase{"sigcont", SIGCONT}),
                         byCaseName);

}  // namespace
}  // namespace cuepick::e2e
