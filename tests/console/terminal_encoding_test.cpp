/*
 * Runs two functions against tables of cases: one picks the locale name out of three environment
 * values, the other decides from a terminal flag and such a name whether the terminal is UTF-8.
 * The values are passed in as arguments, so the outcome does not hang on the environment the tests
 * run in.
 */
#include "console/terminal_encoding.hpp"

#include <gtest/gtest.h>

namespace cuepick {
namespace {

TEST(TerminalEncoding, LocaleIsTheFirstOfLcAllLcCtypeAndLangThatIsSet) {
  const struct {
    const char* name;
    // Null is a variable that is not set, and an empty one is passed over just the same.
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    std::string_view locale;
  } cases[] = {
      {"LC_ALL first", "C", "en_US.UTF-8", "de_DE.UTF-8", "C"},
      {"LC_ALL empty is unset", "", "en_US.UTF-8", "C", "en_US.UTF-8"},
      {"LC_CTYPE before LANG", nullptr, "C", "C.UTF-8", "C"},
      {"LANG last", nullptr, "", "C.UTF-8", "C.UTF-8"},
      {"nothing set", nullptr, nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(characterLocaleOf(c.lcAll, c.lcCtype, c.lang), c.locale) << c.name;
  }
}

// With the flag off the codeset decides, in upper or lower case, with or without the hyphen, and
// with an @ modifier ignored: "de_DE.UTF-8@euro" counts, but "en_US.UTF-8x" does not, so a
// matching prefix is not enough.
TEST(TerminalEncoding, UtfEightWhenTheFlagOrTheLocaleSaysSo) {
  const struct {
    bool utf8Flag;
    std::string_view locale;
    bool utf8;
  } cases[] = {
      // A Latin-1 terminal: a byte is a character.
      {false, "C", false},
      {false, "", false},
      {false, "POSIX", false},
      {false, "en_US", false},
      {false, "en_US.ISO-8859-1", false},
      {false, "de_DE@euro", false},
      {false, "ja_JP.eucJP", false},
      {false, "en_US.UTF-16", false},
      {false, "en_US.UTF-8x", false},
      {false, "utf", false},
      // GNU screen's windows: the flag off, the locale UTF-8.
      {false, "C.UTF-8", true},
      {false, "en_US.utf8", true},
      {false, "de_DE.UTF-8@euro", true},
      {false, "sv_SE.Utf-8", true},
      {false, "UTF-8", true},
      // The flag on, whatever the locale (LANG=C over ssh).
      {true, "C", true},
      {true, "en_US.ISO-8859-1", true},
      {true, "C.UTF-8", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminalIsUtf8(c.utf8Flag, c.locale), c.utf8)
        << "IUTF8 " << (c.utf8Flag ? "on" : "off") << ", locale \"" << c.locale << '"';
  }
}

}  // namespace
}  // namespace cuepick
