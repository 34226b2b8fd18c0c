// The menu through a real terminal: start-up, patching, quitting and keys that
// are no menu letter.

#include <unistd.h>

#include <set>

#include "e2e_support.hpp"

namespace cuepick::e2e {
namespace {

// Runs cuepick on a pseudo-terminal, types keys as a user would, and judges it by what the screen
// shows, by its exit status and by the bytes left in the ROM file. The fixtures start the program
// and keep the session and the ROM; the startup tests build their own folder and session where
// they need other arguments, permissions or none at all. Output gathers in a transcript, so a test
// notes its size before typing and then waits for new output from that point on. The file is
// compared after the program has been made to quit.
class MenuE2e : public E2eTest {};

TEST_F(MenuE2e, FirstMenuIsPrintedBelowEarlierTextAndTheFirstKeyClears) {
  PtySession& session = start();
  // Drawn before any output of the program is awaited, so that it stands above the menu like a
  // shell's command line. A program that cleared at start-up would wipe it.
  session.screen().feed("$ cuepick rom.smc\r\n");

  ASSERT_TRUE(awaitsMenuKey(session));
  EXPECT_EQ(session.screen().text(), "$ cuepick rom.smc\n" + kMenuOnScreen);
  EXPECT_EQ(session.transcript().find('\x1b'), std::string::npos) << "cleared before the first key";

  // While the terminal is still in its line mode it may echo the key, which would put a stray c on
  // the screen compared below.
  ASSERT_TRUE(session.waitForRawMode());
  session.type("c");
  ASSERT_TRUE(session.waitForText(kPromptLine)) << session.screen().text();
  // The prompt starts on a fresh screen with its blank line.
  EXPECT_EQ(session.screen().text(), "\n" + std::string(kPromptLine));

  // The first menu is already in the transcript. Without this mark the wait below could be met by
  // that old menu and not by the one drawn after the entry.
  const std::size_t entered = session.transcript().size();
  session.type("1f\r");
  ASSERT_TRUE(awaitsMenuKey(session, entered));
  EXPECT_EQ(session.screen().text(), kMenuOnScreen);
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x1F}}));
}

// One entry and the single byte it must change: after the session the ROM has to hold `music` at
// `offset` and its original contents everywhere else.
struct PatchCase {
  const char* name;
  char letter;
  const char* line;  // typed at the prompt
  std::uint32_t offset;
  std::uint8_t music;

  friend std::ostream& operator<<(std::ostream& out, const PatchCase& c) { return out << c.name; }
};

class PatchE2e : public E2eCaseTest<PatchCase> {};

// Every letter in both cases, each with an entry that tells a rule apart.
TEST_P(PatchE2e, ChangesExactlyTheSlotByte) {
  const PatchCase& c = GetParam();
  ASSERT_TRUE(startAtTheMenu());
  PtySession& session = cuepick();
  ASSERT_TRUE(patch(session, c.letter, c.line));
  EXPECT_EQ(session.screen().text(), kMenuOnScreen);
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{c.offset, c.music}}));
}

// The expected bytes follow one sum: the first character times 16 plus the second, cut to eight
// bits. A hex digit counts as its value, another character as its ASCII code, a missing second one
// as 0. So 7 gives 0x70, zz gives 0x7A0 + 0x7A = 0x81A and thus 0x1A, a lone g gives 0x670 and
// thus 0x70, and 0G gives 0x47.
INSTANTIATE_TEST_SUITE_P(
    Slots, PatchE2e,
    ::testing::Values(
        PatchCase{"c_1f", 'c', "1f\r", kSlotC, 0x1F}, PatchCase{"C_1F", 'C', "1F\r", kSlotC, 0x1F},
        PatchCase{"a_00", 'a', "00\r", kSlotA, 0x00}, PatchCase{"A_ff", 'A', "ff\r", kSlotA, 0xFF},
        PatchCase{"b_single_digit_7", 'b', "7\r", kSlotB, 0x70},
        PatchCase{"B_only_two_characters_count", 'B', "1A2B\r", kSlotB, 0x1A},
        PatchCase{"d_three_blanks_then_2c", 'd', "   2c\r", kSlotD, 0x2C},
        PatchCase{"D_tab_then_g", 'D', "\tg\r", kSlotD, 0x70},
        PatchCase{"e_zz", 'e', "zz\r", kSlotE, 0x1A}, PatchCase{"E_0G", 'E', "0G\r", kSlotE, 0x47}),
    byCaseName);

// The second patch must not bring back the old byte of the first slot, as writing out a stale copy
// of the image would.
TEST_F(MenuE2e, TwoSlotsPatchedThenQuitKeepsBoth) {
  ASSERT_TRUE(startAtTheMenu());
  PtySession& session = cuepick();
  ASSERT_TRUE(patch(session, 'a', "12\r"));
  ASSERT_TRUE(patch(session, 'C', "34\r"));
  ASSERT_TRUE(quitWithZ(session, 'Z'));
  EXPECT_TRUE(romHolds({{kSlotA, 0x12}, {kSlotC, 0x34}}));
}

TEST_F(MenuE2e, SameSlotTwiceKeepsTheSecondEntry) {
  ASSERT_TRUE(startAtTheMenu());
  PtySession& session = cuepick();
  ASSERT_TRUE(patch(session, 'e', "11\r"));
  ASSERT_TRUE(patch(session, 'E', "22\r"));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{kSlotE, 0x22}}));
}

TEST_F(MenuE2e, QuitAtTheFirstMenuShowsTheTextBelowItAndLeavesTheFileAlone) {
  ASSERT_TRUE(startAtTheMenu());
  PtySession& session = cuepick();
  session.type("z");
  ASSERT_TRUE(session.waitForText(kQuitText)) << session.screen().text();
  ASSERT_TRUE(session.waitForRawMode());
  // The menu has to stay: the quit text comes after one blank line, without a clear. The cursor
  // check then shows that no line break follows the text, since columns count from 0 and the
  // cursor rests just past its last character.
  EXPECT_EQ(session.screen().text(), kMenuOnScreen + "\n\n" + std::string(kQuitText));
  EXPECT_EQ(session.screen().cursorColumn(), static_cast<int>(kQuitText.size()));

  session.type("q");
  EXPECT_TRUE(exitedWith(session.waitForExit(), 0));
  EXPECT_TRUE(romHolds());
}

TEST(StartupE2e, WithoutArgumentShowsUsageAndOneKeyEndsWithStatus1) {
  PtySession session({});

  ASSERT_TRUE(session.waitForText("Press any key to exit.")) << session.screen().text();
  ASSERT_TRUE(session.waitForRawMode());
  EXPECT_EQ(session.screen().text(), "Usage: cuepick rom.smc\nPress any key to exit.");
  session.type("a");
  EXPECT_TRUE(exitedWith(session.waitForExit(), 1));
}

TEST(StartupE2e, OnlyTheFirstArgumentIsOpened) {
  const ScratchFolder folder;
  const std::string first = folder.create("first.smc", romContents());
  const std::string second = folder.create("second.smc", romContents());
  PtySession session({.arguments = {first, second, folder.path("third.smc")}});

  ASSERT_TRUE(awaitsMenuKey(session));
  ASSERT_TRUE(patch(session, 'c', "1f\r"));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(sameBytes(readFile(first), withByte(romContents(), kSlotC, 0x1F)));
  EXPECT_TRUE(sameBytes(readFile(second), romContents()));
  // The third path was never created, so its absence shows that the program did not create it
  // either.
  EXPECT_FALSE(std::filesystem::exists(folder.path("third.smc")));
}

// `mode` matters only when `create` is set. The permission cases drop privileges because root may
// write to a file whatever its mode bits say.
struct UnopenableCase {
  const char* name;
  const char* file;  // in the scratch folder
  bool create;
  int mode;
  bool dropPrivileges;

  friend std::ostream& operator<<(std::ostream& out, const UnopenableCase& c) {
    return out << c.name;
  }
};

class UnopenableRomE2e : public ::testing::TestWithParam<UnopenableCase> {};

TEST_P(UnopenableRomE2e, EndsAtOnceWithTheMessageAndStatus1) {
  const UnopenableCase& c = GetParam();
  // Mode 0644 marks the case of a file owned by someone else. Without root the program runs as the
  // file's owner, could write to it, and would open it rightly. The 0444 case needs no such skip,
  // as that mode denies writing to the owner too.
  if (c.mode == 0644 && geteuid() != 0) {
    GTEST_SKIP() << "only root can run the program as another user";
  }
  const ScratchFolder folder;
  const std::string path = folder.path(c.file);
  if (c.create) {
    folder.create(c.file, romContents(), c.mode);
  } else if (std::string_view(c.file) == "folder") {
    std::filesystem::create_directory(path);
  }
  PtySession session({.arguments = {path}, .dropPrivileges = c.dropPrivileges});

  // No key is typed: the program must not wait for one.
  EXPECT_TRUE(exitedWith(session.waitForExit(), 1));
  EXPECT_EQ(session.screen().text(), kNotFound);
  EXPECT_EQ(session.screen().cursorRow(), 0) << "a line break after the message";
  if (c.create) {
    EXPECT_TRUE(sameBytes(readFile(path), romContents()));
  } else {
    // A failed start must leave nothing behind: the directory is still there, and the missing file
    // has not been created by the attempt to open it.
    EXPECT_EQ(std::filesystem::exists(path), std::string_view(c.file) == "folder");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnopenableRomE2e,
    ::testing::Values(UnopenableCase{"missing", "missing.smc", false, 0, false},
                      UnopenableCase{"directory", "folder", false, 0, false},
                      UnopenableCase{"read_only", "rom.smc", true, 0444, true},
                      UnopenableCase{"owned_by_another_user", "rom.smc", true, 0644, true}),
    byCaseName);

// The same unprivileged start on a file it may write: proves that the cases
// above fail on the permission and not on running without privileges.
TEST(StartupE2e, UnprivilegedUserOpensAWritableFile) {
  const ScratchFolder folder;
  // Mode 0666 lets the unprivileged user write although the file may belong to root.
  const std::string rom = folder.create("rom.smc", romContents(), 0666);
  PtySession session({.arguments = {rom}, .dropPrivileges = true});

  ASSERT_TRUE(awaitsMenuKey(session));
  ASSERT_TRUE(patch(session, 'b', "5d\r"));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(sameBytes(readFile(rom), withByte(romContents(), kSlotB, 0x5D)));
}

struct KeyCase {
  const char* name;
  const char* bytes;
  std::size_t length;  // the bytes may hold a NUL

  friend std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << c.name; }
};

class UnrecognizedKeyE2e : public E2eCaseTest<KeyCase> {};

// On a UTF-8 terminal, so that a character of several bytes is one key.
TEST_P(UnrecognizedKeyE2e, ClearsTheScreenComplainsOnceAndPatchesNothing) {
  const KeyCase& c = GetParam();
  ASSERT_TRUE(startAtTheMenu({.terminalSetup = [](termios& t) { t.c_iflag |= IUTF8; }}));
  PtySession& session = cuepick();
  ASSERT_TRUE(pressKey(session, std::string_view(c.bytes, c.length)));
  EXPECT_EQ(session.screen().text(), std::string(kUnrecognized) + "\n" + kMenuOnScreen);
  // A key read as several would have reached z by now as a prompt entry.
  ASSERT_TRUE(quitWithZ(session));
  // The screen shows only the last complaint, so the transcript is counted instead. F10 taken as
  // five separate keys would end on the same screen but leave five complaints. The up arrow ends
  // in A, a slot letter, which is why the prompt must not appear either.
  EXPECT_EQ(occurrences(session.transcript(), kUnrecognized), 1U);
  EXPECT_EQ(session.transcript().find(kPromptLine), std::string::npos);
  EXPECT_TRUE(romHolds());
}

// The length comes from the array, less its closing NUL, so "\0" counts as one byte where strlen
// would give 0. It needs a string literal: for a pointer, sizeof would give the pointer's size.
#define KEY(name, bytes)           \
  KeyCase {                        \
    name, bytes, sizeof(bytes) - 1 \
  }
INSTANTIATE_TEST_SUITE_P(Keys, UnrecognizedKeyE2e,
                         ::testing::Values(KEY("F", "F"), KEY("digit_1", "1"), KEY("space", " "),
                                           KEY("enter", "\r"), KEY("ctrl_c", "\x03"),
                                           KEY("ctrl_z", "\x1a"), KEY("ctrl_backslash", "\x1c"),
                                           KEY("ctrl_s", "\x13"), KEY("up_arrow", "\x1b[A"),
                                           KEY("f10", "\x1b[21~"), KEY("f1_ss3", "\x1bOP"),
                                           KEY("alt_c",
                                               "\x1b"
                                               "c"),
                                           KEY("lone_esc", "\x1b"), KEY("utf8_e_acute", "\xc3\xa9"),
                                           KEY("utf8_euro_sign", "\xe2\x82\xac"),
                                           KEY("byte_ff", "\xff"), KEY("nul", "\0")),
                         byCaseName);
#undef KEY

// Every byte as a menu key in one session: only the ten slot letters open the
// prompt; z and Z, which quit, are left out.
TEST_F(MenuE2e, EveryByteAsAKeyOnlyTheSlotLettersOpenThePrompt) {
  ASSERT_TRUE(startAtTheMenu());
  PtySession& session = cuepick();

  std::set<int> openedThePrompt;
  for (int value = 0; value < 256; ++value) {
    if (value == 'z' || value == 'Z') {
      continue;
    }
    const char key = static_cast<char>(value);
    const std::size_t from = session.transcript().size();
    session.type(std::string_view(&key, 1));
    // Either answer will do here; which one came is sorted out below. Waiting for it before the
    // next byte keeps the bytes apart: Esc (27) or a UTF-8 lead byte such as 0xC3 could otherwise
    // join with its successor into one key.
    ASSERT_TRUE(session.waitUntil([&] {
      return session.transcript().find(kPromptLine, from) != std::string::npos ||
             session.transcript().find(kMenuLastLine, from) != std::string::npos;
    })) << "no answer to the byte "
        << value << "; the screen shows:\n"
        << session.screen().text();
    if (session.transcript().find(kPromptLine, from) != std::string::npos) {
      openedThePrompt.insert(value);
      const std::size_t entered = session.transcript().size();
      // Completes the entry so that the loop is back at the menu for the next byte. Both cases of
      // a letter write the same 00, so the order of the bytes does not affect the final ROM.
      session.type("00\r");
      ASSERT_TRUE(awaitsMenuKey(session, entered));
    } else {
      // The menu's last line can arrive before the program is ready for a key, so the next byte is
      // held back until the terminal is raw again.
      ASSERT_TRUE(session.waitForRawMode()) << "byte " << value;
      EXPECT_EQ(session.screen().text(), std::string(kUnrecognized) + "\n" + kMenuOnScreen)
          << "byte " << value;
    }
  }
  EXPECT_EQ(openedThePrompt, (std::set<int>{'A', 'B', 'C', 'D', 'E', 'a', 'b', 'c', 'd', 'e'}));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(
      romHolds({{kSlotA, 0x00}, {kSlotB, 0x00}, {kSlotC, 0x00}, {kSlotD, 0x00}, {kSlotE, 0x00}}));
}

}  // namespace
}  // namespace cuepick::e2e
