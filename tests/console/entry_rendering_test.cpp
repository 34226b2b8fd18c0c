#include "console/entry_rendering.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cuepick {
namespace {

// The line's characters as written, '|' between them.
std::string shown(const std::vector<ShownCharacter>& characters) {
  std::string out;
  for (const ShownCharacter& c : characters) {
    // The bar makes the cuts visible: a mark joined to its e gives no bar between them, a mark cut
    // off from it does.
    out += (out.empty() ? "" : "|") + c.text;
  }
  return out;
}

struct RenderingCase {
  const char* name;
  std::string prefix;
  std::string entry;
  std::string shown;
  // False stands for an 8-bit terminal, where each byte is a character of its own.
  bool utf8 = true;

  // GoogleTest prints a parameter through this operator, so a failure names the case instead of
  // dumping bytes that may be control characters.
  friend std::ostream& operator<<(std::ostream& out, const RenderingCase& c) {
    return out << c.name;
  }
};

class EntryRendering : public ::testing::TestWithParam<RenderingCase> {};

TEST_P(EntryRendering, ShowsEveryCharacterAndKeepsTheBytes) {
  const RenderingCase& c = GetParam();
  TableCellWidths widths;
  const std::vector<ShownCharacter> characters = renderLine(c.prefix, c.entry, c.utf8, 0, widths);
  EXPECT_EQ(shown(characters), c.shown);
  // The characters cover the line's bytes, one after the other.
  std::size_t at = 0;
  // Each character must begin where the one before ended and hold at least one byte, so no byte is
  // lost or counted twice. With the prefix 2 and a two-byte mark as the entry, the ranges are 0 to
  // 1 and 1 to 3.
  for (const ShownCharacter& character : characters) {
    EXPECT_EQ(character.begin, at);
    EXPECT_GT(character.end, character.begin);
    at = character.end;
  }
  // The loop cannot notice bytes missing after the last character; this can.
  EXPECT_EQ(at, c.prefix.size() + c.entry.size());
}

// In the tab case 1 and 2 fill columns 0 and 1, so the tab shows as six spaces up to column 8. A
// character cut short is one replacement for all its bytes, as with E4 B8 before the 1, while the
// bytes of overlong forms, surrogates and codes beyond Unicode are replaced one by one: 3 + 3 + 4
// bytes give ten. The string of C0 controls is built with its length, because it starts with a
// zero byte.
INSTANTIATE_TEST_SUITE_P(
    Characters, EntryRendering,
    ::testing::Values(
        RenderingCase{"plain_digits", "", "1f", "1|f"},
        RenderingCase{"mark_on_its_character", "", "e\xcc\x81x", "e\xcc\x81|x"},
        RenderingCase{"marks_stack_on_one_character", "", "e\xcc\x81\xcc\x88", "e\xcc\x81\xcc\x88"},
        RenderingCase{"mark_at_the_start_on_a_dotted_circle", "",
                      "\xcc\x81"
                      "1f",
                      "\xe2\x97\x8c\xcc\x81|1|f"},
        // The entry starts a character of its own, after the shown prefix too.
        RenderingCase{"mark_at_the_entry_start_after_the_prefix", "2", "\xcc\x81",
                      "2|\xe2\x97\x8c\xcc\x81"},
        RenderingCase{"mark_after_a_control_character", "", "\x01\xcc\x81",
                      "^A|\xe2\x97\x8c\xcc\x81"},
        RenderingCase{"mark_after_an_invisible_character", "", "\xe2\x80\x8b\xcc\x81",
                      "<U+200B>|\xe2\x97\x8c\xcc\x81"},
        RenderingCase{"mark_after_a_broken_sequence", "", "\xe4\xcc\x81",
                      "\xef\xbf\xbd|\xe2\x97\x8c\xcc\x81"},
        RenderingCase{"c0_controls_and_del", "", std::string("\x00\x01\x1b\x1f\x7f", 5),
                      "^@|^A|^[|^_|^?"},
        RenderingCase{"c1_control_in_utf8", "", "\xc2\x85\xc2\x9b", "<U+0085>|<U+009B>"},
        RenderingCase{"c1_byte_on_an_8_bit_terminal", "", "\x85\x9b\xa0\xe9", "<85>|<9B>|\xa0|\xe9",
                      false},
        RenderingCase{"utf8_bytes_one_at_a_time_on_an_8_bit_terminal", "", "\xc3\xa9", "\xc3|\xa9",
                      false},
        RenderingCase{"zero_width_and_format_characters", "",
                      "\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d\xe2\x81\xa0\xef\xbb\xbf\xc2\xad",
                      "<U+200B>|<U+200C>|<U+200D>|<U+2060>|<U+FEFF>|<U+00AD>"},
        RenderingCase{"bidi_controls_and_line_separators", "",
                      "\xe2\x80\xae\xe2\x81\xa6\xe2\x80\xa8\xe2\x80\xa9",
                      "<U+202E>|<U+2066>|<U+2028>|<U+2029>"},
        RenderingCase{"variation_selector_and_tag", "", "\xe2\x9d\xa4\xef\xb8\x8f\xf3\xa0\x80\x81",
                      "\xe2\x9d\xa4|<U+FE0F>|<U+E0001>"},
        RenderingCase{"tab_to_the_next_stop", "", "12\t3", "1|2|      |3"},
        RenderingCase{"broken_sequences_each_one_replacement", "",
                      "\xe4\xb8"
                      "1\x80\xc0\xaf",
                      "\xef\xbf\xbd|1|\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd"},
        RenderingCase{
            "overlong_surrogate_and_beyond_unicode_are_broken", "",
            "\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80",
            "\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd|"
            "\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd"},
        RenderingCase{"wide_and_beyond_the_bmp", "", "\xe4\xb8\xad\xf0\x9f\x98\x80",
                      "\xe4\xb8\xad|\xf0\x9f\x98\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryRendering, ColumnsComeFromTheWidthsGiven) {
  // A console that gives a combining mark a cell of its own and a CJK
  // character one column.
  class OwnCells final : public CellWidths {
   public:
    // Notes each question before answering, so that the test can check which characters were asked
    // about as well as the columns that came of the answers.
    int columnsOf(std::string_view shown) override {
      asked.emplace_back(shown);
      return shown == "\xe4\xb8\xad" ? 1 : 2;
    }
    std::vector<std::string> asked;
  } console;
  // The columns add up to 1 + 1 + 2 + 2 = 6 before the tab, which therefore takes 2 to reach the
  // stop at column 8.
  const std::vector<ShownCharacter> characters = renderLine("",
                                                            "a\xe4\xb8\xad"
                                                            "e\xcc\x81\x01\t",
                                                            true, 0, console);
  std::vector<int> columns;
  for (const ShownCharacter& c : characters) {
    columns.push_back(c.columns);
  }
  // ASCII and the stand-ins are one column a byte on every console; the
  // tab goes from the logical column the console's widths give.
  EXPECT_EQ(columns, (std::vector<int>{1, 1, 2, 2, 2}));
  // Only the two characters beyond ASCII are asked about, once each and in line order; the mark is
  // asked about together with its e, not alone.
  EXPECT_EQ(console.asked, (std::vector<std::string>{"\xe4\xb8\xad", "e\xcc\x81"}));
}

TEST(EntryRendering, TableWidthsOfShownCharacters) {
  // A combining mark adds no column in the table, so it leaves the e and the dotted circle at one.
  TableCellWidths table;
  EXPECT_EQ(table.columnsOf("a"), 1);
  EXPECT_EQ(table.columnsOf("\xe4\xb8\xad"), 2);
  EXPECT_EQ(table.columnsOf("e\xcc\x81"), 1);
  EXPECT_EQ(table.columnsOf("\xe2\x97\x8c\xcc\x81"), 1);
  EXPECT_EQ(table.columnsOf("\xef\xbf\xbd"), 1);
}

TEST(EntryRendering, BoundariesKeepMarksWithTheirCharacter) {
  // The two leading marks share bytes 0 to 4, the e with its mark takes 4 to 7, the control byte 7
  // to 8, and the mark after it stands alone up to 10. The list starts with 0 and closes with the
  // length of the text. Without UTF-8 each byte is a boundary.
  EXPECT_EQ(characterBoundaries("\xcc\x81\xcc\x88"
                                "e\xcc\x81\x01\xcc\x81",
                                true),
            (std::vector<std::size_t>{0, 4, 7, 8, 10}));
  EXPECT_EQ(characterBoundaries("e\xcc\x81", false), (std::vector<std::size_t>{0, 1, 2, 3}));
}

struct LayoutCase {
  const char* name;
  std::string entry;
  int width;
  int startColumn;
  // Where each character's first cell goes, as row and column, both counted from 0.
  std::vector<ScreenPlace> starts;
  ScreenPlace end;
  // True when the last character filled its row: the cursor then stays on the last column, and
  // only a further character moves it to the next row.
  bool wrapPending;

  friend std::ostream& operator<<(std::ostream& out, const LayoutCase& c) { return out << c.name; }
};

class LineLayoutOf : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LineLayoutOf, PlacesCellsAsATerminalDoes) {
  const LayoutCase& c = GetParam();
  TableCellWidths widths;
  // The start column goes to both calls, so that rendering and layout count from the same place.
  const LineLayout layout =
      layOutLine(renderLine("", c.entry, true, c.startColumn, widths), c.width, c.startColumn);
  EXPECT_EQ(layout.starts, c.starts);
  EXPECT_EQ(layout.end, c.end);
  EXPECT_EQ(layout.wrapPending, c.wrapPending);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LineLayoutOf,
    ::testing::Values(
        LayoutCase{"last_column_leaves_the_wrap_pending",
                   "abc",
                   3,
                   0,
                   {{0, 0}, {0, 1}, {0, 2}},
                   {0, 2},
                   true},
        LayoutCase{
            "next_character_wraps", "abcd", 3, 0, {{0, 0}, {0, 1}, {0, 2}, {1, 0}}, {1, 1}, false},
        LayoutCase{"wide_character_that_does_not_fit_starts_the_next_row",
                   "ab\xe4\xb8\xad",
                   3,
                   0,
                   {{0, 0}, {0, 1}, {1, 0}},
                   {1, 2},
                   false},
        LayoutCase{"stand_in_split_over_the_edge",
                   "ab\x01",
                   3,
                   0,
                   {{0, 0}, {0, 1}, {0, 2}},
                   {1, 1},
                   false},
        LayoutCase{"after_the_start_column", "ab", 4, 3, {{0, 3}, {1, 0}}, {1, 1}, false},
        LayoutCase{"start_column_past_the_width", "a", 4, 9, {{0, 3}}, {0, 3}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cuepick
