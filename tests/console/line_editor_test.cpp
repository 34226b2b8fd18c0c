#include "console/line_editor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/key_decoder.hpp"
#include "console/scripted_terminal_bytes.hpp"
#include "console/terminal_screen.hpp"

namespace cuepick {
namespace {

using Event = LineEditor::Event;

// The characters of a usual terminal: Backspace sends DEL.
LineEditingKeys usualKeys() {
  LineEditingKeys keys;
  keys.erase = 0x7F;
  keys.kill = 0x15;         // Ctrl+U
  keys.wordErase = 0x17;    // Ctrl+W
  keys.endOfFile = 0x04;    // Ctrl+D
  keys.interrupt = 0x03;    // Ctrl+C
  keys.quit = 0x1C;         // Ctrl+\ (backslash)
  keys.suspend = 0x1A;      // Ctrl+Z
  keys.literalNext = 0x16;  // Ctrl+V
  return keys;
}

// What a script of typed bytes came to: each event but Editing, written as
// "line:<released>", "interrupt", "quit" or "suspend"; the screen the echo
// of it all leaves; and the line still being edited.
struct Outcome {
  std::vector<std::string> events;
  std::string screen;
  std::string entry;
};

std::string eventName(LineEditor& editor, Event event) {
  switch (event) {
    case Event::Editing:
      break;
    case Event::Released:
      return "line:" + editor.release();
    case Event::Interrupt:
      return "interrupt";
    case Event::Quit:
      return "quit";
    case Event::Suspend:
      return "suspend";
  }
  return {};
}

Outcome type(const LineEditingKeys& keys, std::string_view typed) {
  LineEditor editor(keys);
  TerminalScreen screen(80, keys.utf8);
  Outcome outcome;
  for (const char c : typed) {
    std::string echo;
    const Event event = editor.take(static_cast<unsigned char>(c), echo);
    screen.feed(echo);
    if (event != Event::Editing) {
      outcome.events.push_back(eventName(editor, event));
    }
  }
  outcome.screen = screen.text();
  outcome.entry = editor.entry();
  return outcome;
}

struct Case {
  const char* name;
  std::function<void(LineEditingKeys&)> settings;  // changes to the usual keys
  std::string typed;
  std::vector<std::string> events;
  std::string screen;
  std::string entry = {};

  friend std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }
};

const auto usual = [](LineEditingKeys&) {};

class LineEditorScript : public ::testing::TestWithParam<Case> {};

TEST_P(LineEditorScript, ReleasesAndShowsAsTheTerminalWould) {
  const Case& c = GetParam();
  LineEditingKeys keys = usualKeys();
  c.settings(keys);
  const Outcome outcome = type(keys, c.typed);
  EXPECT_EQ(outcome.events, c.events);
  EXPECT_EQ(outcome.screen, c.screen);
  EXPECT_EQ(outcome.entry, c.entry);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, LineEditorScript,
    ::testing::Values(
        Case{"enter_releases_the_line_with_a_line_feed", usual, "1f\r", {"line:1f\n"}, "1f"},
        Case{"line_feed_ends_it_too", usual, "1f\n", {"line:1f\n"}, "1f"},
        Case{"two_lines_in_one_burst",
             usual,
             "1A 2B\rc\r",
             {"line:1A 2B\n", "line:c\n"},
             "1A 2B\nc"},
        Case{"erase_removes_one_character",
             usual,
             "1g\x7f"
             "f\r",
             {"line:1f\n"},
             "1f"},
        Case{"erase_on_an_empty_line_does_nothing",
             usual,
             "\x7f"
             "5\r",
             {"line:5\n"},
             "5"},
        Case{"erase_takes_a_whole_utf8_character",
             [](LineEditingKeys& k) { k.utf8 = true; },
             "\xc3\xa9\x7f"
             "2b\r",
             {"line:2b\n"},
             "2b"},
        Case{"without_utf8_erase_takes_one_byte", usual, "\xc3\xa9\x7f\r", {"line:\xc3\n"}, "\xc3"},
        Case{"erase_of_a_control_character_clears_both_columns", usual, "1\x01\x7f", {}, "1", "1"},
        // The terminal's own editing shows a control character in no column
        // without echoctl; erasing it must not take the character before.
        Case{"erase_of_a_control_character_shown_in_no_column",
             [](LineEditingKeys& k) { k.echoControl = false; },
             "1\x01\x7f"
             "f\r",
             {"line:1f\n"},
             "1f"},
        Case{"erase_of_del_shown_in_no_column",
             [](LineEditingKeys& k) {
               k.echoControl = false;
               k.erase = '\b';
             },
             "1\x7f\b"
             "f",
             {},
             "1f",
             "1f"},
        Case{"kill_clears_the_line",
             usual,
             "b9\x15"
             "2e\r",
             {"line:2e\n"},
             "2e"},
        Case{"word_erase_takes_the_last_word",
             usual,
             "12 b9\x17"
             "2e\r",
             {"line:12 2e\n"},
             "12 2e"},
        Case{"word_erase_takes_the_blanks_after_the_word_too", usual, "b9  \x17", {}, ""},
        Case{"word_erase_stops_at_a_character_outside_words", usual, "1f-2\x17", {}, "1f-", "1f-"},
        Case{"literal_next_makes_a_special_character_text",
             usual,
             "\x16\x7f"
             "1\r",
             {"line:\x7f"
              "1\n"},
             "^?1"},
        Case{"literal_next_makes_enter_text",
             usual,
             "\x16\r"
             "\r",
             {"line:\r\n"},
             "^M"},
        Case{"end_of_file_on_an_empty_line_is_the_end", usual, "\x04", {"line:"}, ""},
        Case{"end_of_file_after_text_releases_it_without_a_line_feed",
             usual,
             "1f\x04"
             "\x04",
             {"line:1f", "line:"},
             "1f"},
        Case{"text_released_by_end_of_file_stays_shown_and_is_not_erased",
             usual,
             "12\x04"
             "3\x7f\x7f\x15"
             "f",
             {"line:12"},
             "12f",
             "f"},
        Case{"interrupt_keeps_the_line_for_the_caller", usual, "b\x03", {"interrupt"}, "b^C", "b"},
        Case{"quit", usual, "\x1c", {"quit"}, "^\\"},
        Case{"suspend", usual, "1\x1a", {"suspend"}, "1^Z", "1"},
        Case{"signal_characters_off_are_text",
             [](LineEditingKeys& k) { k.interrupt = k.quit = k.suspend = std::nullopt; },
             "\x03\x1c\x1a\r",
             {"line:\x03\x1c\x1a\n"},
             "^C^\\^Z"},
        Case{"a_switched_off_erase_is_text",
             [](LineEditingKeys& k) { k.erase = std::nullopt; },
             "1\x7f\r",
             {"line:1\x7f\n"},
             "1^?"},
        Case{"erase_as_set_by_the_user",
             [](LineEditingKeys& k) { k.erase = '\b'; },
             "1g\bf\x7f\r",
             {"line:1f\x7f\n"},
             "1f^?"},
        Case{"carriage_return_ignored",
             [](LineEditingKeys& k) { k.ignoreCarriageReturn = true; },
             "1\r"
             "f\n",
             {"line:1f\n"},
             "1f"},
        Case{"carriage_return_is_text_without_its_mapping",
             [](LineEditingKeys& k) { k.carriageReturnIsNewLine = false; },
             "1\r"
             "f\n",
             {"line:1\rf\n"},
             "1^Mf"},
        Case{"line_feed_mapped_to_carriage_return",
             [](LineEditingKeys& k) { k.newLineIsCarriageReturn = true; },
             "1\n"
             "\r",
             {"line:1\r\n"},
             "1^M"},
        Case{"no_echo",
             [](LineEditingKeys& k) { k.echo = false; },
             "1g\x7f"
             "f\x15"
             "2\x03\r",
             {"interrupt", "line:2\n"},
             ""},
        Case{"control_characters_in_no_column_without_echoctl",
             [](LineEditingKeys& k) { k.echoControl = false; },
             "\x01\x7f\x03",
             {"interrupt"},
             ""},
        Case{"erase_of_a_tab_goes_back_to_the_column_before_it",
             usual,
             "12\t\x7f"
             "3",
             {},
             "123",
             "123"},
        // A byte at a time, a UTF-8 character shows once it is whole.
        Case{"wide_character_typed_a_byte_at_a_time_and_erased",
             [](LineEditingKeys& k) { k.utf8 = true; },
             "1\xe4\xb8\xad\x7f"
             "f",
             {},
             "1f",
             "1f"},
        Case{"combining_mark_erased_with_its_character",
             [](LineEditingKeys& k) { k.utf8 = true; },
             "e\xcc\x81\x7f"
             "0",
             {},
             "0",
             "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys typed at a UTF-8 terminal of `width` columns whose cursor is at
// `startColumn` after the prompt, through the key decoder and the editor,
// onto the screen.
struct ScreenCase {
  const char* name;
  std::string typed;
  std::string screen;
  int cursorRow;
  int cursorColumn;
  int width = 80;
  int startColumn = 0;
  std::string shownPrefix = {};

  friend std::ostream& operator<<(std::ostream& out, const ScreenCase& c) { return out << c.name; }
};

struct Typist {
  explicit Typist(const ScreenCase& c, LineEditingKeys keys = usualKeys())
      : editor(keys), screen(c.width, keys.utf8) {
    editor.setWidth(c.width);
    editor.setStartColumn(c.startColumn);
    editor.setShownPrefix(c.shownPrefix);
    screen.feed(std::string(static_cast<std::size_t>(c.startColumn), ' '));
    screen.feed(editor.echoOfEntry());
  }
  void type(std::string_view typed) {
    std::vector<int> script(typed.begin(), typed.end());
    for (int& b : script) {
      b = static_cast<unsigned char>(b);
    }
    ScriptedTerminalBytes bytes(std::move(script));
    KeyDecoder decoder;
    for (TypedKey key = decoder.nextTyped(bytes); key.kind != TypedKey::Kind::Failed;
         key = decoder.nextTyped(bytes)) {
      std::string echo;
      editor.take(key, echo);
      screen.feed(echo);
    }
  }

  LineEditor editor;
  TerminalScreen screen;
};

LineEditingKeys utf8Keys() {
  LineEditingKeys keys = usualKeys();
  keys.utf8 = true;
  return keys;
}

class LineEditorScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(LineEditorScreen, ShowsTheLineAndTheCursorWhereTheyAre) {
  const ScreenCase& c = GetParam();
  Typist typist(c, utf8Keys());
  typist.type(c.typed);
  EXPECT_EQ(typist.screen.text(), c.screen);
  EXPECT_EQ(typist.screen.row(), c.cursorRow);
  EXPECT_EQ(typist.screen.column(), c.cursorColumn);
}

INSTANTIATE_TEST_SUITE_P(
    Editing, LineEditorScreen,
    ::testing::Values(
        ScreenCase{"left_then_a_character_inserts_before", "2\x1b[D3", "32", 0, 1},
        ScreenCase{"home_and_end", "23\x1b[H1\x1b[F4", "1234", 0, 4},
        ScreenCase{"home_and_end_in_their_other_forms", "23\x1bOH1\x1b[4~4\x1b[1~0\x1b[8~5\x1b[7~",
                   "012345", 0, 0},
        ScreenCase{"delete_takes_the_character_under_the_cursor", "123\x1b[H\x1b[3~", "23", 0, 0},
        ScreenCase{"erase_takes_the_character_before_the_cursor", "123\x1b[D\x1b[D\x7f", "23", 0,
                   0},
        ScreenCase{"keys_stop_at_the_ends", "\x1b[D1\x1b[C\x1b[3~2\x1b[H\x7f", "12", 0, 0},
        ScreenCase{"kill_clears_all_of_the_line", "12\x1b[D\x15", "", 0, 0},
        ScreenCase{"word_erase_before_the_cursor", "ab cd\x1b[D\x1b[D\x17", "cd", 0, 0},
        ScreenCase{"other_keys_and_mouse_reports_are_no_data",
                   "2\x1b[A\x1b[M A!\x1b[<0;3;1M\x1b[200~3\x1b[201~", "23", 0, 2},
        ScreenCase{"modified_left", "12\x1b[1;5D3", "132", 0, 2},
        ScreenCase{"wide_character_erased_whole",
                   "1\xe4\xb8\xad\x7f"
                   "f",
                   "1f", 0, 2},
        ScreenCase{"cursor_moves_over_a_wide_character", "\xe4\xb8\xad\x1b[D1", "1\xe4\xb8\xad", 0,
                   1},
        ScreenCase{"combining_mark_goes_with_its_character", "e\xcc\x81x\x1b[D\x1b[D\x1b[3~", "x",
                   0, 0},
        ScreenCase{"bytes_made_one_character_by_a_delete", "\xc3X\xa9\x1b[D\x1b[D\x1b[3~",
                   "\xc3\xa9", 0, 0},
        // At the right edge the cursor stays on the last column until the
        // next character comes.
        ScreenCase{"erase_after_the_last_column", "abcde\x7f", "abcd", 0, 4, 5},
        ScreenCase{"erase_back_over_the_edge", "abcdef\x7f\x7f", "abcd", 0, 4, 5},
        ScreenCase{"kill_clears_every_row",
                   "abcdefghijkl\x15"
                   "1",
                   "1", 0, 1, 5},
        ScreenCase{"insert_pushes_the_rows_on", "abcdefg\x1b[HX", "Xabcd\nefg", 0, 1, 5},
        ScreenCase{"wide_character_that_does_not_fit_wraps_early", "abcd\xe4\xb8\xad",
                   "abcd\n\xe4\xb8\xad", 1, 2, 5},
        ScreenCase{"wide_character_at_the_edge_erased", "abcd\xe4\xb8\xad\x7f", "abcd", 0, 4, 5},
        ScreenCase{"control_character_split_over_the_edge", "abcd\x01", "abcd^\nA", 1, 1, 5},
        ScreenCase{"left_onto_the_row_before", "abcdef\x1b[D\x1b[D", "abcde\nf", 0, 4, 5},
        ScreenCase{"entry_after_text_on_its_row",
                   "abcdef\x15"
                   "z",
                   "   z", 0, 4, 6, 3},
        ScreenCase{"entry_after_text_wraps", "abcdef", "   abc\ndef", 1, 3, 6, 3},
        ScreenCase{"shown_prefix_stays", "3\x7f\x7f\x15\x1b[H4", "124", 0, 3, 80, 0, "12"},
        ScreenCase{"tab_shown_as_blanks_to_the_next_stop", "1\t2\x1b[D\x1b[D\x7f", "        2", 0,
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineEditor, DrawnAgainAtANewWidthWithTheCursorInPlace) {
  ScreenCase c{"", "", "", 0, 0, 80};
  Typist typist(c, utf8Keys());
  typist.type("abcdefg\x1b[D");
  typist.editor.setWidth(5);
  TerminalScreen narrow(5, true);
  narrow.feed(typist.editor.echoOfEntry());
  EXPECT_EQ(narrow.text(), "abcde\nfg");
  EXPECT_EQ(narrow.row(), 1);
  EXPECT_EQ(narrow.column(), 1);
  std::string echo;
  typist.editor.take('\x7f', echo);
  narrow.feed(echo);
  EXPECT_EQ(narrow.text(), "abcde\ng");
}

// The Windows console's conventions: Backspace erases a whole character (a
// character beyond the BMP arrives whole), Esc clears the line, Ctrl+C is
// the interrupt and Ctrl+Z is data.
TEST(LineEditor, WindowsConsoleConventions) {
  LineEditingKeys keys;
  keys.erase = '\b';
  keys.kill = 0x1B;
  keys.interrupt = 0x03;
  keys.utf8 = true;
  const std::vector<std::pair<std::vector<TypedKey>, std::vector<std::string>>> cases = {
      {{TypedKey::ofText("1"), TypedKey::ofText("\xf0\x9f\x98\x80"), TypedKey::ofText("\b"),
        TypedKey::ofText("f"), TypedKey::ofText("\r")},
       {"line:1f\n"}},
      {{TypedKey::ofText("1"), TypedKey::ofText("\x1b"), TypedKey::ofText("2"),
        TypedKey::ofText("e"), TypedKey::ofText("\r")},
       {"line:2e\n"}},
      {{TypedKey::ofText("\x1a"), TypedKey::ofText("\r")}, {"line:\x1a\n"}},
      {{TypedKey::ofText("1"), TypedKey::ofText("\x03")}, {"interrupt"}},
  };
  for (const auto& [keysTyped, expected] : cases) {
    LineEditor editor(keys);
    std::vector<std::string> events;
    for (const TypedKey& key : keysTyped) {
      std::string echo;
      const Event event = editor.take(key, echo);
      if (event != Event::Editing) {
        events.push_back(eventName(editor, event));
      }
    }
    EXPECT_EQ(events, expected) << expected.front();
  }
}

TEST(LineEditor, DiscardedEntryIsGoneAndTheNextLineStartsAfresh) {
  LineEditor editor(usualKeys());
  std::string echo;
  for (const char c : std::string_view("1f")) {
    editor.take(static_cast<unsigned char>(c), echo);
  }
  editor.discardEntry();
  EXPECT_EQ(editor.entry(), "");
  EXPECT_EQ(editor.take('2', echo), Event::Editing);
  EXPECT_EQ(editor.take('\r', echo), Event::Released);
  EXPECT_EQ(editor.release(), "2\n");
}

TEST(LineEditor, LineLongerThanATerminalKeepsIsCutThereAndStillEnds) {
  LineEditor editor(usualKeys());
  std::string echo;
  for (int i = 0; i < 5000; ++i) {
    editor.take('x', echo);
  }
  EXPECT_EQ(editor.take('\r', echo), Event::Released);
  EXPECT_EQ(editor.release(), std::string(4095, 'x') + "\n");
  EXPECT_EQ(echo, std::string(4095, 'x') + "\n");
}

}  // namespace
}  // namespace cuepick
