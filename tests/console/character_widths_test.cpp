#include "console/character_widths.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "console/entry_rendering.hpp"
#include "console/utf8.hpp"

namespace cuepick {
namespace {

// The table beside the C library's, under a UTF-8 locale; the process's own
// locale is put back afterwards.
class CharacterWidths : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* was = std::setlocale(LC_CTYPE, nullptr);
    saved_ = was != nullptr ? was : "C";
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr &&
        std::setlocale(LC_CTYPE, "en_US.UTF-8") == nullptr) {
      GTEST_SKIP() << "no UTF-8 locale on this machine";
    }
  }
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  std::string saved_;
};

std::string utf8Of(char32_t c) {
  std::vector<unsigned char> bytes;
  utf8::append(c, bytes);
  return {bytes.begin(), bytes.end()};
}

// Whether the prompt's line shows `c` as itself rather than by a stand-in.
bool shownAsItself(char32_t c) {
  TableCellWidths table;
  const std::string bytes = utf8Of(c);
  const std::vector<ShownCharacter> shown = renderLine("", bytes, true, 0, 80, table);
  return shown.size() == 1 && shown.front().text.find(bytes) != std::string::npos;
}

// The code points where the two disagree, as ranges of equal answers.
struct Disagreement {
  char32_t first;
  char32_t last;
  int table;
  int cLibrary;
};

std::string describe(const std::vector<Disagreement>& found) {
  std::string out;
  for (const Disagreement& d : found) {
    char row[80];
    std::snprintf(row, sizeof row, "U+%04X..U+%04X: table %d, wcwidth %d\n",
                  static_cast<unsigned>(d.first), static_cast<unsigned>(d.last), d.table,
                  d.cLibrary);
    out += row;
  }
  return out;
}

// A terminal that takes its widths from the C library (tmux, for one) puts a
// character where its wcwidth says: every character the line shows as
// itself must take those columns in the table too. One it shows by a
// stand-in is ASCII, alike on every terminal.
TEST_F(CharacterWidths, EveryCharacterShownAsItselfTakesTheColumnsOfWcwidth) {
  std::vector<Disagreement> found;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) {
      continue;  // no character
    }
    const int cLibrary = ::wcwidth(static_cast<wchar_t>(c));
    if (cLibrary < 0 || !shownAsItself(c)) {
      continue;
    }
    const int table = columnsOf(c);
    if (table == cLibrary) {
      continue;
    }
    if (!found.empty() && found.back().last + 1 == c && found.back().table == table &&
        found.back().cLibrary == cLibrary) {
      found.back().last = c;
    } else {
      found.push_back({c, c, table, cLibrary});
    }
  }
  EXPECT_TRUE(found.empty()) << describe(found);
}

}  // namespace
}  // namespace cuepick
