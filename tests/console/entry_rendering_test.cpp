/*
 * Checks how renderLine cuts a line of raw bytes into shown characters and how layOutLine then
 * places those characters on screen rows. The rendering cases are groups of parameters run through
 * one test body, which compares the visible text and also checks the byte ranges. Separate tests
 * look at column counts, at the table's own answers and at the byte offsets where characters
 * start. The layout cases feed the output of renderLine straight into layOutLine, so a change in
 * rendering can make them fail too.
 */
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
    // The bar goes in only once there is text before it, so the first character gets none. It is
    // not escaped: a case whose entry held '|' itself would read ambiguously.
    out += (out.empty() ? "" : "|") + c.text;
  }
  return out;
}

// The cases fill this by position, so the order of the fields matters: a lone `false` after the
// shown text sets `utf8`, and a case that needs another width has to spell out `utf8` first, as in
// `true, 1`. `prefix` and `entry` stay apart because a mark at the start of the entry must not
// join the last character of the prefix.
struct RenderingCase {
  // Also becomes part of the test's name, so it must be unique within its group and hold just
  // letters, digits and underscores.
  const char* name;
  std::string prefix;
  std::string entry;
  std::string shown;
  bool utf8 = true;
  // Matters for wide characters: U+4E2D takes two columns, so at width 1 it is expected as
  // <U+4E2D>, while at width 2 it stays itself.
  int width = 80;

  // GoogleTest prints a failing parameter through this; without it the message would show the
  // object's raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const RenderingCase& c) {
    return out << c.name;
  }
};

class EntryRendering : public ::testing::TestWithParam<RenderingCase> {};

// For the tab case "12\t3", the two digits fill columns 0 and 1, so the tab is expected as six
// blanks, up to column 8. For "\xe4\xb8" followed by "1", the cut-off sequence gives one
// replacement character for its two bytes and the digit survives.
TEST_P(EntryRendering, ShowsEveryCharacterAndKeepsTheBytes) {
  const RenderingCase& c = GetParam();
  TableCellWidths widths;
  const std::vector<ShownCharacter> characters =
      renderLine(c.prefix, c.entry, c.utf8, 0, c.width, widths);
  EXPECT_EQ(shown(characters), c.shown);
  // The characters cover the line's bytes, one after the other.
  std::size_t at = 0;
  // Each character must begin where the one before ended and hold at least one byte, which rules
  // out gaps, overlaps and empty ranges. Offsets count from the start of the prefix: "2" followed
  // by a two-byte mark gives 0 to 1 and 1 to 3, and 3 is the size of both together. Taking `at`
  // from the character even after a mismatch keeps one gap from failing every later comparison.
  for (const ShownCharacter& character : characters) {
    EXPECT_EQ(character.begin, at);
    EXPECT_GT(character.end, character.begin);
    at = character.end;
  }
  EXPECT_EQ(at, c.prefix.size() + c.entry.size());
}

// Several literals are split in two because a hex escape swallows all hex digits after it:
// "\xcc\x81" directly followed by "1f" would be read as one oversized escape. The control
// character case gives its length, 5, since its first byte is a zero that would otherwise end the
// string.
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
        // The entry starts a character of its own, after the pending token too.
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
        // 0xA0 is a no-break space in the 8-bit sets.
        RenderingCase{"c1_byte_and_no_break_space_on_an_8_bit_terminal", "", "\x85\x9b\xa0\xa1\xe9",
                      "<85>|<9B>|<A0>|\xa1|\xe9", false},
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

// Characters whose cells terminals disagree on, or that no terminal can
// show where they are: each by its code point, in ASCII cells alike
// everywhere.
INSTANTIATE_TEST_SUITE_P(
    UncertainCells, EntryRendering,
    ::testing::Values(RenderingCase{"hangul_medial_and_final_jamo", "",
                                    "\xe1\x85\xa1\xe1\x86\xa8\xe1\x87\xbf\xed\x9e\xb0\xed\x9f\xbb",
                                    "<U+1161>|<U+11A8>|<U+11FF>|<U+D7B0>|<U+D7FB>"},
                      // Without the vowel after it to join, the leading consonant is two
                      // columns wherever it is written.
                      RenderingCase{"leading_jamo_before_a_vowel_stays_itself", "",
                                    "\xe1\x84\x80\xe1\x85\xa1", "\xe1\x84\x80|<U+1161>"},
                      RenderingCase{"mark_after_a_jamo_on_a_dotted_circle", "",
                                    "\xe1\x85\xa1\xcc\x81", "<U+1161>|\xe2\x97\x8c\xcc\x81"},
                      RenderingCase{"unassigned_newer_and_noncharacters", "",
                                    "\xcd\xb8\xf0\x9f\xab\xa8\xef\xbf\xbe\xf4\x8f\xbf\xbf",
                                    "<U+0378>|<U+1FAE8>|<U+FFFE>|<U+10FFFF>"},
                      RenderingCase{"wide_by_the_c_library_and_terminals_stays_itself", "",
                                    "\xe4\xb7\x80\xe3\x89\x88", "\xe4\xb7\x80|\xe3\x89\x88"},
                      RenderingCase{"wide_character_on_a_screen_one_column_wide", "",
                                    "\xe4\xb8\xad"
                                    "1\xf0\x9f\x98\x80",
                                    "<U+4E2D>|1|<U+1F600>", true, 1},
                      RenderingCase{"wide_character_with_its_mark_one_column_wide", "",
                                    "\xe4\xb8\xad\xcc\x81"
                                    "e\xcc\x81",
                                    "<U+4E2D><U+0301>|e\xcc\x81", true, 1},
                      RenderingCase{"wide_character_on_a_screen_two_columns_wide", "",
                                    "\xe4\xb8\xad", "\xe4\xb8\xad", true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing looks like what it is not: a blank that does not end a number
// shows, and the white space that ends one is a gap, whatever key put it
// in.
INSTANTIATE_TEST_SUITE_P(
    Gaps, EntryRendering,
    ::testing::Values(
        RenderingCase{
            "blanks_that_separate_nothing", "",
            "\xc2\xa0\xe1\x9a\x80\xe2\x80\x80\xe2\x80\x8a\xe2\x80\xaf\xe2\x81\x9f"
            "\xe3\x80\x80\xe2\xa0\x80"
            "1f",
            "<U+00A0>|<U+1680>|<U+2000>|<U+200A>|<U+202F>|<U+205F>|<U+3000>|<U+2800>|1|f"},
        RenderingCase{"white_space_that_ends_a_number", "", "1\n2\v3\f4\r5 6",
                      "1| |2| |3| |4| |5| |6"},
        RenderingCase{"in_the_shown_prefix_too", "1\f", "\xc2\xa0", "1| |<U+00A0>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fake console answers the opposite of the table for both characters it is asked about: 1
// instead of 2 for U+4E2D, and 2 instead of 1 for "e" with its mark. Widths taken from the table
// by mistake would therefore show up in the result.
TEST(EntryRendering, ColumnsComeFromTheWidthsGiven) {
  // A console that gives a combining mark a cell of its own and a CJK
  // character one column.
  class OwnCells final : public CellWidths {
   public:
    int columnsOf(std::string_view shown) override {
      // Stored as a string of its own, since a view is good only as long as the bytes it points
      // to.
      asked.emplace_back(shown);
      return shown == "\xe4\xb8\xad" ? 1 : 2;
    }
    std::vector<std::string> asked;
  } console;
  const std::vector<ShownCharacter> characters = renderLine("",
                                                            "a\xe4\xb8\xad"
                                                            "e\xcc\x81\x01\t",
                                                            true, 0, 80, console);
  std::vector<int> columns;
  for (const ShownCharacter& c : characters) {
    columns.push_back(c.columns);
  }
  // ASCII and the stand-ins are one column a byte on every console; the
  // tab goes from the logical column the console's widths give.
  EXPECT_EQ(columns, (std::vector<int>{1, 1, 2, 2, 2}));
  EXPECT_EQ(console.asked, (std::vector<std::string>{"\xe4\xb8\xad", "e\xcc\x81"}));
}

// The argument is a whole shown character, not a code point: a mark adds no column to its base,
// whether that is a letter or the dotted circle.
TEST(EntryRendering, TableWidthsOfShownCharacters) {
  TableCellWidths table;
  EXPECT_EQ(table.columnsOf("a"), 1);
  EXPECT_EQ(table.columnsOf("\xe4\xb8\xad"), 2);
  EXPECT_EQ(table.columnsOf("e\xcc\x81"), 1);
  EXPECT_EQ(table.columnsOf("\xe2\x97\x8c\xcc\x81"), 1);
  EXPECT_EQ(table.columnsOf("\xef\xbf\xbd"), 1);
}

// Where the shown characters of `entry` start, and its end: the places the
// editor moves over and erases.
std::vector<std::size_t> characterBoundaries(std::string_view entry, bool utf8) {
  TableCellWidths widths;
  std::vector<std::size_t> boundaries;
  // The empty prefix makes each `begin` an offset into `entry` itself.
  for (const ShownCharacter& c : renderLine("", entry, utf8, 0, 80, widths)) {
    boundaries.push_back(c.begin);
  }
  // The end of the entry starts no character, so the loop cannot supply it.
  boundaries.push_back(entry.size());
  return boundaries;
}

TEST(EntryRendering, BoundariesKeepMarksWithTheirCharacter) {
  // The two leading marks share one dotted circle and take bytes 0 to 4, "e" with its mark 4 to 7,
  // and the control character 7 to 8. The last mark cannot join a control character, so it starts
  // its own at 8, and 10 is the end.
  EXPECT_EQ(characterBoundaries("\xcc\x81\xcc\x88"
                                "e\xcc\x81\x01\xcc\x81",
                                true),
            (std::vector<std::size_t>{0, 4, 7, 8, 10}));
  // On an 8-bit terminal the same bytes are three separate characters, so nothing is held
  // together.
  EXPECT_EQ(characterBoundaries("e\xcc\x81", false), (std::vector<std::size_t>{0, 1, 2, 3}));
}

struct LayoutCase {
  const char* name;
  std::string entry;
  int width;
  int startColumn;
  // One place for each shown character, as row and column, both counted from 0.
  std::vector<ScreenPlace> starts;
  // Where the cursor stands after the last character. With a wrap pending, that is still the last
  // column, not the start of the next row.
  ScreenPlace end;
  bool wrapPending;

  friend std::ostream& operator<<(std::ostream& out, const LayoutCase& c) { return out << c.name; }
};

class LineLayoutOf : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LineLayoutOf, PlacesCellsAsATerminalDoes) {
  const LayoutCase& c = GetParam();
  TableCellWidths widths;
  // Both calls get the same width and start column, so that rendering and placing describe the
  // same screen.
  const LineLayout layout = layOutLine(
      renderLine("", c.entry, true, c.startColumn, c.width, widths), c.width, c.startColumn);
  EXPECT_EQ(layout.starts, c.starts);
  EXPECT_EQ(layout.end, c.end);
  EXPECT_EQ(layout.wrapPending, c.wrapPending);
}

// At width 3, "abc" fills the row and leaves the cursor at {0, 2}; a fourth letter goes to {1, 0}.
// After "ab" one column is left: the two-column U+4E2D moves whole to the next row, but "^A" is
// two ASCII cells, so '^' stays at {0, 2} and 'A' wraps, ending at {1, 1}. A start column of 9 at
// width 4 is taken as the last column, 3.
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
