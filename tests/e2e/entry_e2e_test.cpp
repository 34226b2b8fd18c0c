// The music entry through a real terminal and from a redirected standard
// input, the end of input at the prompt, and the ROM image's size.

#include <algorithm>
#include <cstring>

#include "e2e_support.hpp"

namespace cuepick::e2e {
namespace {

// Adds nothing to its base; the empty class gives these tests a suite name of their own. Each test
// still gets a fresh folder and a full-size ROM image from E2eTest.
class EntryE2e : public E2eTest {};
class EndOfInputE2e : public E2eTest {};

TEST_F(EntryE2e, TwoTokensOnOneLineFeedTwoSlotsWithoutANewLine) {
  ASSERT_TRUE(startAtTheMenu());
  PtySession& session = cuepick();
  // The entry ends at the blank, so slot C takes 1A, while 2B stays unread when the menu comes
  // back.
  ASSERT_TRUE(patch(session, 'c', "1A 2B\r"));
  ASSERT_TRUE(session.waitForRawMode());
  // Nothing more is typed: the prompt of A takes the pending 2B at once.
  const std::size_t from = session.transcript().size();
  // The transcript's size is taken before the key is sent. Taken later, it could lie past the
  // prompt and menu that the key brings up, and the searches below would miss them.
  session.type("a");
  ASSERT_TRUE(awaitsMenuKey(session, from));
  EXPECT_NE(session.transcript().find(kPromptLine, from), std::string::npos);
  // The menu alone on the screen means that no message stands above it, so the leftover 2B was not
  // taken for a menu key.
  EXPECT_EQ(session.screen().text(), kMenuOnScreen);
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x1A}, {kSlotA, 0x2B}}));
}

TEST_F(EntryE2e, EmptyAndBlankLinesKeepThePromptWaiting) {
  ASSERT_TRUE(startAtTheMenu());
  PtySession& session = cuepick();
  // Four lines in one go: an empty one, one of blanks, another empty one, then 5a. The prompt has
  // to pass over the first three and still be waiting for the fourth.
  ASSERT_TRUE(patch(session, 'd', "\r \t \r\r5a\r"));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{kSlotD, 0x5A}}));
  // Searches the whole transcript, since a message shown for one of the blank lines could be gone
  // from the screen by now.
  EXPECT_EQ(session.transcript().find(kUnrecognized), std::string::npos);
  EXPECT_EQ(session.transcript().find(kNoEntry), std::string::npos);
}

struct TypeAheadCase {
  const char* name;
  bool typedWhileAKeyIsAwaited;  // or before the program has started reading
  const char* burst;
  // The whole image expected afterwards, so a byte written to a wrong slot fails the case too.
  std::string rom;

  friend std::ostream& operator<<(std::ostream& out, const TypeAheadCase& c) {
    return out << c.name;
  }
};

class TypeAheadE2e : public ::testing::TestWithParam<TypeAheadCase> {};

// Letters, entries and Enter typed in one burst are each taken by the part
// of the program they were meant for.
TEST_P(TypeAheadE2e, BurstOfKeysAndEntriesIsPatched) {
  const TypeAheadCase& c = GetParam();
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  PtySession session({.arguments = {rom}});

  // Without this wait the burst goes out as soon as the session is constructed, possibly before
  // the program has set up the terminal.
  if (c.typedWhileAKeyIsAwaited) {
    ASSERT_TRUE(awaitsMenuKey(session));
  }
  session.type(c.burst);
  // Prompts may be cleared away before the screen is looked at: wait for
  // the menu after the last one.
  const std::size_t prompts = std::count(c.burst, c.burst + std::strlen(c.burst), '\r');
  // Each Enter in a burst ends one entry, so the count of '\r' is the count of prompts to expect:
  // two for "c1f\rb2e\r". The search steps past one prompt after another and then wants a menu
  // behind the last. The menu shown at the start lies before the first prompt and so cannot end
  // the wait early. A prompt not yet written gives false, and the condition is tried again.
  ASSERT_TRUE(session.waitUntil([&] {
    std::size_t seen = 0;
    std::size_t at = 0;
    for (; seen < prompts; ++seen, at += kPromptLine.size()) {
      at = session.transcript().find(kPromptLine, at);
      if (at == std::string::npos) {
        return false;
      }
    }
    return session.transcript().find(kMenuLastLine, at) != std::string::npos;
  })) << session.screen().text();
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(sameBytes(readFile(rom), c.rom));
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, TypeAheadE2e,
    ::testing::Values(TypeAheadCase{"while_a_key_is_awaited", true, "c1f\r",
                                    withByte(romContents(), kSlotC, 0x1F)},
                      TypeAheadCase{"before_the_first_menu", false, "c1f\r",
                                    withByte(romContents(), kSlotC, 0x1F)},
                      TypeAheadCase{"next_key_after_enter", true, "c1f\rb2e\r",
                                    withByte(withByte(romContents(), kSlotC, 0x1F), kSlotB, 0x2E)}),
    byCaseName);

class StandardInputFileE2e : public E2eTest {};

TEST_F(StandardInputFileE2e, KeysComeFromTheTerminalAndEntriesFromTheFile) {
  const std::string input = folder().create("entries.txt", "1f 7\n");
  ASSERT_TRUE(startAtTheMenu({.input = FromFile{input}}));
  PtySession& session = cuepick();
  // Uses pressKey instead of patch because nothing is typed at the prompt: the file supplies the
  // entry and the menu returns by itself.
  ASSERT_TRUE(pressKey(session, "c"));
  ASSERT_TRUE(pressKey(session, "A"));
  // The file is used up: the third slot gets nothing.
  ASSERT_TRUE(pressKey(session, "b"));
  EXPECT_EQ(session.screen().text(), std::string(kNoEntry) + "\n" + kMenuOnScreen);
  ASSERT_TRUE(quitWithZ(session));
  // A lone digit is the high one, so 7 gives 0x70, not 0x07.
  EXPECT_TRUE(romHolds({{kSlotC, 0x1F}, {kSlotA, 0x70}}));
}

struct FileEntryCase {
  const char* name;
  std::string input;
  std::uint8_t music;

  friend std::ostream& operator<<(std::ostream& out, const FileEntryCase& c) {
    return out << c.name;
  }
};

class FileEntryE2e : public E2eCaseTest<FileEntryCase> {};

TEST_P(FileEntryE2e, TokenFromStandardInputGivesItsByte) {
  const FileEntryCase& c = GetParam();
  const std::string input = folder().create("entry.bin", c.input);
  ASSERT_TRUE(startAtTheMenu({.input = FromFile{input}}));
  PtySession& session = cuepick();
  ASSERT_TRUE(pressKey(session, "c"));
  EXPECT_EQ(session.screen().text(), kMenuOnScreen);
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{kSlotC, c.music}}));
}

// The expected bytes fit one sum: first character times 16 plus the second, cut to eight bits,
// where a byte above 0x7F counts as a negative signed char and a missing second one as 0. For FF
// FE that is -1 * 16 - 2 = -18, or 0xEE; for 1 and EF, 16 - 17 = -1, or 0xFF; for EF BB, -272 - 69
// = -341, or 0xAB. Characters after the second change nothing. Strings with a NUL inside need
// their length given, and literals are split where an escape would swallow the next digit.
INSTANTIATE_TEST_SUITE_P(
    Tokens, FileEntryE2e,
    ::testing::Values(FileEntryCase{"megabyte_token", "2b" + std::string(1 << 20, 'x') + "\n",
                                    0x2B},
                      FileEntryCase{"nul_first",
                                    std::string("\0"
                                                "5\n",
                                                3),
                                    0x05},
                      FileEntryCase{"nul_inside",
                                    std::string("6\0"
                                                "7\n",
                                                4),
                                    0x60},
                      // 0xA0 is a blank in some code pages; here it is the high digit.
                      FileEntryCase{"byte_a0_then_1",
                                    "\xa0"
                                    "1\n",
                                    0x01},
                      // What looks like a byte-order mark after the first byte, or
                      // a mark the input does not complete, is data.
                      FileEntryCase{"bytes_ff_fe_after_a_blank", " \xff\xfe", 0xEE},
                      FileEntryCase{"utf8_mark_after_a_digit", "1\xef\xbb\xbf\n", 0xFF},
                      FileEntryCase{"start_of_a_utf8_mark_only", "\xef\xbb", 0xAB},
                      FileEntryCase{"every_white_space_first", "\t\n\v\f\r 3c", 0x3C},
                      FileEntryCase{"no_line_end", "9", 0x90}),
    byCaseName);

// Has no field for the expected bytes: every case encodes the same two entries, 1f and 2b.
struct MarkedFileCase {
  const char* name;
  std::string input;
};

class MarkedEntriesFileE2e : public E2eCaseTest<MarkedFileCase> {};

// Files written on Windows: a UTF-8 mark (Notepad), UTF-16 with a mark
// (PowerShell's echo), CR LF line ends.
TEST_P(MarkedEntriesFileE2e, EntriesAfterAByteOrderMarkGiveTheirBytes) {
  const std::string input = folder().create("entries.txt", GetParam().input);
  ASSERT_TRUE(startAtTheMenu({.input = FromFile{input}}));
  PtySession& session = cuepick();
  ASSERT_TRUE(pressKey(session, "c"));
  ASSERT_TRUE(pressKey(session, "a"));
  // The third key shows that the last line end leaves no entry behind: slot B must find the input
  // used up.
  ASSERT_TRUE(pressKey(session, "b"));
  EXPECT_EQ(session.screen().text(), std::string(kNoEntry) + "\n" + kMenuOnScreen);
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x1F}, {kSlotA, 0x2B}}));
}

// The UTF-16 strings hold NUL bytes, so their length is passed: 2 for the mark plus 8 characters
// of 2 bytes makes 18. In the big-endian one, \000 is written in full before a digit, which would
// otherwise join the octal escape.
INSTANTIATE_TEST_SUITE_P(Marks, MarkedEntriesFileE2e,
                         ::testing::Values(MarkedFileCase{"utf8",
                                                          "\xef\xbb\xbf"
                                                          "1f\r\n2b\r\n"},
                                           MarkedFileCase{"utf16le", std::string("\xff\xfe"
                                                                                 "1\0f\0\r\0\n\0"
                                                                                 "2\0b\0\r\0\n\0",
                                                                                 18)},
                                           MarkedFileCase{"utf16be", std::string("\xfe\xff"
                                                                                 "\0001\0f\0\r\0\n"
                                                                                 "\0002\0b\0\r\0\n",
                                                                                 18)}),
                         byCaseName);

TEST_F(EndOfInputE2e, EmptyStandardInputWritesNothing) {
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
  ASSERT_TRUE(patch(session, 'c', "\x04"));
  EXPECT_EQ(session.screen().text(), std::string(kNoEntry) + "\n" + kMenuOnScreen);
  // Checked before the next patch, which writes the same slot and would hide a stray byte there.
  EXPECT_TRUE(romHolds());
  ASSERT_TRUE(patch(session, 'c', "2b\r"));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x2B}}));
}

// Sets up its own folder and session because E2eTest's image is full size, and this one must end
// before the slot.
TEST(RomSizeE2e, FileShorterThanTheOffsetGrowsToOffsetPlusOne) {
  const ScratchFolder folder;
  const std::string rom = folder.create("short.smc", romContents(1000));
  PtySession session({.arguments = {rom}});

  ASSERT_TRUE(awaitsMenuKey(session));
  ASSERT_TRUE(patch(session, 'a', "42\r"));
  ASSERT_TRUE(quitWithZ(session));
  const std::string after = readFile(rom);
  EXPECT_EQ(after.size(), std::size_t{kSlotA} + 1);
  // withByte fills the gap with zeros, so this also requires the first 1000 bytes to be kept and
  // those between them and the slot to read as zero.
  EXPECT_TRUE(sameBytes(after, withByte(romContents(1000), kSlotA, 0x42)));
}

}  // namespace
}  // namespace cuepick::e2e
