/*
 * Checks two functions that work on terminal settings without touching a terminal. keyModeOf
 * derives the settings for reading single keys, and lineEditingKeysOf extracts which editing
 * characters and input or echo flags the user's own settings have in force. The expectations sit
 * in tables of flags and characters, and each test builds termios values in memory and walks its
 * table.
 */
#include "platform/posix/key_mode.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

namespace cuepick {
namespace {

enum class Field { Input, Local };

// Returns a reference into the settings, so a test can assign the flags through it as well as read
// them.
tcflag_t& field(termios& settings, Field which) {
  return which == Field::Input ? settings.c_iflag : settings.c_lflag;
}

struct ClearedFlag {
  const char* name;
  Field field;
  tcflag_t flag;
};

// Everything key mode switches off, and nothing else.
const ClearedFlag kClearedFlags[] = {
    {"ECHO", Field::Local, ECHO},     {"ICANON", Field::Local, ICANON},
    {"ISIG", Field::Local, ISIG},     {"IEXTEN", Field::Local, IEXTEN},
    {"IXON", Field::Input, IXON},     {"ICRNL", Field::Input, ICRNL},
    {"INLCR", Field::Input, INLCR},   {"IGNCR", Field::Input, IGNCR},
    {"ISTRIP", Field::Input, ISTRIP}, {"PARMRK", Field::Input, PARMRK},
    {"INPCK", Field::Input, INPCK},   {"BRKINT", Field::Input, BRKINT},
#ifdef IUCLC
    {"IUCLC", Field::Input, IUCLC},
#endif
};

// With every bit set, any flag that keyModeOf clears shows up as a zero.
termios allSet() {
  termios settings{};
  std::memset(&settings, 0xFF, sizeof settings);
  return settings;
}

TEST(KeyModeOf, SwitchesOffWhatReadingSingleKeysNeedsAndKeepsTheRest) {
  const termios own = allSet();
  const termios keyMode = keyModeOf(own);
  tcflag_t clearedInput = 0;
  tcflag_t clearedLocal = 0;
  // Gathers the expected flags per field, so that the comparisons after the loop also fail if a
  // flag missing from the table was cleared.
  for (const ClearedFlag& c : kClearedFlags) {
    termios settings = keyMode;
    EXPECT_EQ(field(settings, c.field) & c.flag, 0U) << c.name;
    (c.field == Field::Input ? clearedInput : clearedLocal) |= c.flag;
  }
  EXPECT_EQ(keyMode.c_iflag, own.c_iflag & ~clearedInput);
  EXPECT_EQ(keyMode.c_lflag, own.c_lflag & ~clearedLocal);
  EXPECT_EQ(keyMode.c_oflag, own.c_oflag) << "output processing is kept";
  EXPECT_EQ(keyMode.c_cflag, own.c_cflag);
  // One byte and no timeout: a read waits until a key arrives. Both values started at 0xFF, so
  // both must have been set explicitly.
  EXPECT_EQ(keyMode.c_cc[VMIN], 1);
  EXPECT_EQ(keyMode.c_cc[VTIME], 0);
  for (const int index : {VINTR, VQUIT, VERASE, VKILL, VEOF, VSUSP}) {
    EXPECT_EQ(keyMode.c_cc[index], own.c_cc[index]) << "character " << index;
  }
  // From settings with nothing on, only the one-byte read is added.
  const termios fromNothing = keyModeOf(termios{});
  EXPECT_EQ(fromNothing.c_iflag, 0U);
  EXPECT_EQ(fromNothing.c_lflag, 0U);
  EXPECT_EQ(fromNothing.c_cc[VMIN], 1);
}

struct EditingCharacter {
  const char* name;
  std::size_t index;
  tcflag_t neededLocalFlag;  // 0: always in use
  // A pointer to member lets one loop check a different field for each row.
  std::optional<unsigned char> LineEditingKeys::*key;
};

const EditingCharacter kEditingCharacters[] = {
    {"VERASE", VERASE, 0, &LineEditingKeys::erase},
    {"VKILL", VKILL, 0, &LineEditingKeys::kill},
    {"VWERASE", VWERASE, IEXTEN, &LineEditingKeys::wordErase},
    {"VEOF", VEOF, 0, &LineEditingKeys::endOfFile},
    {"VINTR", VINTR, ISIG, &LineEditingKeys::interrupt},
    {"VQUIT", VQUIT, ISIG, &LineEditingKeys::quit},
    {"VSUSP", VSUSP, ISIG, &LineEditingKeys::suspend},
    {"VLNEXT", VLNEXT, IEXTEN, &LineEditingKeys::literalNext},
};

TEST(LineEditingKeysOf, TakesEachCharacterOnlyWhereTheSettingsUseIt) {
  for (const EditingCharacter& c : kEditingCharacters) {
    termios own{};
    own.c_lflag = ISIG | IEXTEN;
    own.c_cc[c.index] = 0x11;
    EXPECT_EQ(lineEditingKeysOf(own).*c.key, 0x11) << c.name;

    // This value marks a special character as switched off, so it must come back as no key and not
    // as a key with that code.
    own.c_cc[c.index] = _POSIX_VDISABLE;
    EXPECT_EQ(lineEditingKeysOf(own).*c.key, std::nullopt) << c.name << " switched off";

    if (c.neededLocalFlag != 0) {
      // The character is put back first; otherwise the missing key could be due to the disabled
      // character and not to the cleared flag.
      own.c_cc[c.index] = 0x11;
      own.c_lflag &= ~c.neededLocalFlag;
      EXPECT_EQ(lineEditingKeysOf(own).*c.key, std::nullopt) << c.name << " without its flag";
    }
  }
}

// Pairs one terminal flag with the bool that must follow it.
struct MappedFlag {
  const char* name;
  Field field;
  tcflag_t flag;
  bool LineEditingKeys::*setting;
};

const MappedFlag kMappedFlags[] = {
#ifdef IUTF8
    {"IUTF8", Field::Input, IUTF8, &LineEditingKeys::utf8},
#endif
    {"ECHO", Field::Local, ECHO, &LineEditingKeys::echo},
    {"ECHOCTL", Field::Local, ECHOCTL, &LineEditingKeys::echoControl},
    {"IGNCR", Field::Input, IGNCR, &LineEditingKeys::ignoreCarriageReturn},
    {"ICRNL", Field::Input, ICRNL, &LineEditingKeys::carriageReturnIsNewLine},
    {"INLCR", Field::Input, INLCR, &LineEditingKeys::newLineIsCarriageReturn},
};

TEST(LineEditingKeysOf, FollowsEachInputAndEchoFlag) {
  for (const MappedFlag& c : kMappedFlags) {
    termios own{};
    EXPECT_FALSE(lineEditingKeysOf(own).*c.setting) << c.name << " off";
    // Sets this flag alone, so the setting can't owe its value to another one.
    field(own, c.field) = c.flag;
    EXPECT_TRUE(lineEditingKeysOf(own).*c.setting) << c.name << " on";
    // The reverse case: every other bit of the same field is on, and the setting must still be
    // false.
    field(own, c.field) = ~c.flag;
    EXPECT_FALSE(lineEditingKeysOf(own).*c.setting) << c.name << " alone off";
  }
}

}  // namespace
}  // namespace cuepick
