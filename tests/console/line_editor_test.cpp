#include "console/line_editor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/character_widths.hpp"
#include "console/key_decoder.hpp"
#include "console/scripted_terminal_bytes.hpp"
#include "console/terminal_screen.hpp"
#include "console/vt_sequences.hpp"
#include "console/wine_console_widths.hpp"

namespace cuepick {
namespace {

using Event = LineEditor::Event;

// One typed byte as a key of its own.
TypedKey byteKey(char c) {
  return TypedKey::ofText(std::string(1, c));
}

// The characters of a usual terminal: Backspace sends DEL.
LineEditingKeys usualKeys() {
  // Fields that are not set here keep their defaults. UTF-8 is among them: the cases that need it
  // switch it on, and without it erase takes a single byte.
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
  // A released line keeps its line feed in the event, so a line ended by Enter can be told from
  // one ended by end of file: "line:1f\n" against "line:1f".
  std::vector<std::string> events;
  std::string screen;
  std::string entry;
};

// For Released this also fetches the line from the editor, so it has to be called once for the
// event and before the next key is taken. End of file on an empty line releases an empty string
// and so gives plain "line:".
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
  // Reached for Editing, which the callers filter out beforehand.
  return {};
}

Outcome type(const LineEditingKeys& keys, std::string_view typed) {
  LineEditor editor(keys);
  TerminalScreen screen(80, keys.utf8);
  Outcome outcome;
  for (const char c : typed) {
    DrawSteps echo;
    const Event event = editor.take(byteKey(c), echo);
    screen.feed(vtSequencesOf(echo));
    if (event != Event::Editing) {
      outcome.events.push_back(eventName(editor, event));
    }
  }
  outcome.screen = screen.text();
  outcome.entry = editor.entry();
  return outcome;
}

// One script with everything it must lead to. An empty events list demands that no line was
// released and no signal came.
struct Case {
  const char* name;
  std::function<void(LineEditingKeys&)> settings;  // changes to the usual keys
  std::string typed;
  std::vector<std::string> events;
  std::string screen;
  // Left empty by the cases that end with a released line. An interrupt or suspend keeps the text,
  // so "b\x03" still has "b" here.
  std::string entry = {};

  // GoogleTest prints a parameter with this operator, so a failure shows the case's name rather
  // than its raw members.
  friend std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }
};

// Changes nothing. Cases without settings of their own need it because the test calls settings
// unconditionally, and calling an empty std::function throws.
const auto usual = [](LineEditingKeys&) {};

class LineEditorScript : public ::testing::TestWithParam<Case> {};

TEST_P(LineEditorScript, ReleasesAndShowsAsTheTerminalWould) {
  const Case& c = GetParam();
  // Each case starts from a new set of keys, so a setting changed by one case cannot reach
  // another.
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
        // Without echoctl too the line shows a control character as ^X;
        // erasing it takes it alone.
        Case{"erase_of_a_control_character_without_echoctl",
             [](LineEditingKeys& k) { k.echoControl = false; },
             "1\x01\x7f"
             "f\r",
             {"line:1f\n"},
             "1f"},
        Case{"erase_of_del_without_echoctl",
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
        // A carriage return is white space that ends a number: a gap.
        Case{"literal_next_makes_enter_text",
             usual,
             "\x16\r"
             "1\r",
             {"line:\r1\n"},
             " 1"},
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
             "1 f"},
        Case{"line_feed_mapped_to_carriage_return",
             [](LineEditingKeys& k) { k.newLineIsCarriageReturn = true; },
             "1\n"
             "f\r",
             {"line:1\rf\n"},
             "1 f"},
        Case{"no_echo",
             [](LineEditingKeys& k) { k.echo = false; },
             "1g\x7f"
             "f\x15"
             "2\x03\r",
             {"interrupt", "line:2\n"},
             ""},
        Case{"signal_character_not_echoed_without_echoctl",
             [](LineEditingKeys& k) { k.echoControl = false; },
             "\x01\x03",
             {"interrupt"},
             "^A",
             "\x01"},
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

// The keys the key decoder makes of the terminal's bytes `typed` at the
// prompt.
std::vector<TypedKey> typedKeysOf(std::string_view typed) {
  std::vector<int> script(typed.begin(), typed.end());
  for (int& b : script) {
    b = static_cast<unsigned char>(b);
  }
  ScriptedTerminalBytes bytes(std::move(script));
  KeyDecoder decoder;
  std::vector<TypedKey> keys;
  for (TypedKey key = decoder.next(bytes); key.kind != TypedKey::Kind::Failed;
       key = decoder.next(bytes)) {
    keys.push_back(key);
  }
  return keys;
}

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
  std::string pendingToken = {};

  friend std::ostream& operator<<(std::ostream& out, const ScreenCase& c) { return out << c.name; }
};

struct Typist {
  explicit Typist(const ScreenCase& c, LineEditingKeys keys = usualKeys())
      : editor(keys), screen(c.width, keys.utf8) {
    editor.setWidth(c.width);
    editor.setStartColumn(c.startColumn);
    editor.setPendingToken(c.pendingToken);
    screen.feed(std::string(static_cast<std::size_t>(c.startColumn), ' '));
    screen.feed(vtSequencesOf(editor.echoOfEntry()));
  }
  void type(std::string_view typed) {
    for (const TypedKey& key : typedKeysOf(typed)) {
      DrawSteps echo;
      editor.take(key, echo);
      screen.feed(vtSequencesOf(echo));
    }
  }

  // The constructor initialises these two in this order and then links them only through the echo;
  // the editor does not know the screen.
  LineEditor editor;
  TerminalScreen screen;
};

// For the tests that go through the key decoder, whose scripts hold characters of several bytes.
LineEditingKeys utf8Keys() {
  LineEditingKeys keys = usualKeys();
  keys.utf8 = true;
  return keys;
}

class LineEditorScreen : public ::testing::TestWithParam<ScreenCase> {};

// The cursor is checked along with the text, as a misplaced one would show only when the next key
// is typed.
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
        // next character comes. So it is in xterm and libvterm; tmux holds
        // it one column past the edge, where a BS, a CSI D or a CSI K there
        // acts otherwise. The editor starts each redrawing with a CR, which
        // every terminal takes alike.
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
        ScreenCase{"pending_token_stays", "3\x7f\x7f\x15\x1b[H4", "124", 0, 3, 80, 0, "12"},
        ScreenCase{"tab_shown_as_blanks_to_the_next_stop", "1\t2\x1b[D\x1b[D\x7f", "        2", 0,
                   0},
        // A wide character cannot fit a screen one column wide: it is
        // shown by its code point, one cell a row.
        ScreenCase{"wide_character_one_column_wide",
                   "\xe4\xb8\xad"
                   "1",
                   "<\nU\n+\n4\nE\n2\nD\n>\n1", 8, 0, 1},
        ScreenCase{"wide_character_one_column_wide_erased_whole",
                   "\xe4\xb8\xad"
                   "1\x1b[D\x7f",
                   "1", 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineEditor, DrawnAgainAtANewWidthWithTheCursorInPlace) {
  ScreenCase c{"", "", "", 0, 0, 80};
  Typist typist(c, utf8Keys());
  typist.type("abcdefg\x1b[D");
  typist.editor.setWidth(5);
  TerminalScreen narrow(5, true);
  narrow.feed(vtSequencesOf(typist.editor.echoOfEntry()));
  EXPECT_EQ(narrow.text(), "abcde\nfg");
  EXPECT_EQ(narrow.row(), 1);
  EXPECT_EQ(narrow.column(), 1);
  DrawSteps echo;
  typist.editor.take(byteKey('\x7f'), echo);
  narrow.feed(vtSequencesOf(echo));
  EXPECT_EQ(narrow.text(), "abcde\ng");
}

// A console that wraps at once (the Windows console) relies on each text
// step saying whether it left the cursor in a pending wrap: the flag must be
// what a terminal shows after that step, whatever drew it (typing at the
// end, a whole redraw, a wide character pushed to the next row, the echo of
// a signal character after the line).
TEST(LineEditor, TextStepsSayWhereTheyLeaveAPendingWrap) {
  const struct {
    const char* what;
    int width;
    const char* typed;
  } cases[] = {
      {"typed up to the edge, then on", 5, "12345678"},
      {"a redraw from the middle of a full row", 5, "12345\x1b[H0"},
      {"a wide character at the edge", 5, "1234\xe4\xb8\xad\xe4\xb8\xad"},
      {"the signal character's echo ending at the edge", 5, "abc\x03"},
      {"the signal character's echo past the edge", 4, "abc\x03"},
      {"a line as wide as one column", 1, "ab\x1b[D\x7f"},
  };
  for (const auto& c : cases) {
    LineEditor editor(utf8Keys());
    editor.setWidth(c.width);
    TerminalScreen screen(c.width, true);
    for (const TypedKey& key : typedKeysOf(c.typed)) {
      DrawSteps steps;
      editor.take(key, steps);
      for (const DrawStep& step : steps) {
        screen.feed(vtSequencesOf({&step, 1}));
        if (step.kind == DrawStep::Kind::Text) {
          EXPECT_EQ(step.wrapPending, screen.wrapPending()) << c.what << ": " << step.text;
        }
      }
    }
  }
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
      DrawSteps echo;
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
  DrawSteps echo;
  for (const char c : std::string_view("1f")) {
    editor.take(byteKey(c), echo);
  }
  editor.discardEntry();
  EXPECT_EQ(editor.entry(), "");
  EXPECT_EQ(editor.take(byteKey('2'), echo), Event::Editing);
  EXPECT_EQ(editor.take(byteKey('\r'), echo), Event::Released);
  EXPECT_EQ(editor.release(), "2\n");
}

TEST(LineEditor, LineLongerThanATerminalKeepsIsCutThereAndStillEnds) {
  LineEditor editor(usualKeys());
  DrawSteps echo;
  for (int i = 0; i < 5000; ++i) {
    editor.take(byteKey('x'), echo);
  }
  EXPECT_EQ(editor.take(byteKey('\r'), echo), Event::Released);
  EXPECT_EQ(editor.release(), std::string(4095, 'x') + "\n");
  EXPECT_EQ(vtSequencesOf(echo), std::string(4095, 'x') + "\n");
}

// The prompt's row and, from the left edge of the row below, the line: the
// screen as cuepick shows it, keys typed through the key decoder.
constexpr std::string_view kPromptRow = "Music:";

// Zero or fewer times gives an empty string.
std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

// The parts one after the other. Built by appending: g++ 12 at -O3 warns of
// an overlap that cannot happen in "text" + std::string&&.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) {
    out += part;
  }
  return out;
}

struct PromptCase {
  const char* name;
  std::string typed;
  std::string screen;  // the rows below the prompt's
  std::vector<std::string> released;
  std::string entry = {};
  std::function<void(LineEditingKeys&)> settings = usual;
  int width = 80;
  std::string pendingToken = {};
  bool wineConsole = false;  // the widths of Wine's console, measured by it

  friend std::ostream& operator<<(std::ostream& out, const PromptCase& c) { return out << c.name; }
};

struct PromptedLine {
  explicit PromptedLine(const PromptCase& c)
      : keys(utf8Keys()),
        columns(c.wineConsole ? &wineColumnsOf : nullptr),
        width(c.width),
        editor((c.settings(keys), keys)),
        screen(c.width, keys.utf8, columns) {
    if (c.wineConsole) {
      editor.setCellWidths(&console);
    }
    editor.setWidth(c.width);
    editor.setPendingToken(c.pendingToken);
    show(std::string(kPromptRow) + "\n" + vtSequencesOf(editor.echoOfEntry()));
  }

  void type(std::string_view typed) {
    for (const TypedKey& key : typedKeysOf(typed)) {
      DrawSteps echo;
      if (editor.take(key, echo) == Event::Released) {
        released.push_back(editor.release());
      }
      show(vtSequencesOf(echo));
    }
  }
  void show(std::string_view echo) {
    written += echo;
    screen.feed(echo);
  }
  // The screen a fresh drawing of the line gives.
  TerminalScreen drawnAfresh() const {
    LineEditor copy = editor;
    TerminalScreen fresh(width, keys.utf8, columns);
    fresh.feed(std::string(kPromptRow) + "\n" + vtSequencesOf(copy.echoOfEntry()));
    return fresh;
  }

  LineEditingKeys keys;
  TerminalScreen::ColumnsOf columns;
  int width;
  // Declared before the editor, which is given its address, and therefore destroyed after it.
  WineConsoleWidths console;
  LineEditor editor;
  TerminalScreen screen;
  std::string written;
  std::vector<std::string> released;
};

class PromptLine : public ::testing::TestWithParam<PromptCase> {};

// Home on the 10-column screen shows what is at stake: each <U+200B> takes 8 columns, so the three
// of them and ten letters cover several rows. The x typed at the start pushes everything on by
// one, and the rows become "x<U+200B><", "U+200B><U+", "200B>abcde" and "fghij". Had the
// characters been counted as zero columns, the start of the line would be looked for on the wrong
// row.
TEST_P(PromptLine, ScreenShowsExactlyTheEntry) {
  const PromptCase& c = GetParam();
  PromptedLine line(c);
  line.type(c.typed);
  EXPECT_EQ(line.released, c.released);
  EXPECT_EQ(line.editor.entry(), c.entry);
  EXPECT_EQ(line.screen.text(), std::string(kPromptRow) + "\n" + c.screen);
  // After a release the screen still shows the finished line, while a fresh drawing would show
  // just the new entry, so the two can be compared only when nothing was released.
  if (c.released.empty()) {
    // However it was edited, the screen is what a fresh drawing shows,
    // the prompt's row intact and the cursor in place.
    const TerminalScreen fresh = line.drawnAfresh();
    EXPECT_EQ(line.screen.rows(), fresh.rows());
    EXPECT_EQ(line.screen.row(), fresh.row());
    EXPECT_EQ(line.screen.column(), fresh.column());
  }
  // Looked for in the raw bytes, because a sequence without visible effect would not show on the
  // screen.
  if (!line.keys.movesCursor) {
    EXPECT_EQ(line.written.find('\x1b'), std::string::npos);
  }
  // Makes sure that the editor did ask the console for widths, so the case tests what it is meant
  // to.
  if (c.wineConsole) {
    EXPECT_GT(line.console.asked, 0);
  }
}

// A combining mark with no character before it to go on.
INSTANTIATE_TEST_SUITE_P(
    MarkWithNoBase, PromptLine,
    ::testing::Values(
        PromptCase{"at_the_start_drawn_on_a_dotted_circle",
                   "\xcc\x81"
                   "1f\r",
                   "\xe2\x97\x8c\xcc\x81"
                   "1f",
                   {"\xcc\x81"
                    "1f\n"}},
        PromptCase{"typed_at_home",
                   "1f\x1b[H\xcc\x88",
                   "\xe2\x97\x8c\xcc\x88"
                   "1f",
                   {},
                   "\xcc\x88"
                   "1f"},
        PromptCase{"after_the_text_the_last_line_left",
                   "\xcc\x81\r",
                   "2\xe2\x97\x8c\xcc\x81",
                   {"\xcc\x81\n"},
                   {},
                   usual,
                   80,
                   "2"},
        PromptCase{"after_a_control_character",
                   "\x16\x01\xcc\x81",
                   "^A\xe2\x97\x8c\xcc\x81",
                   {},
                   "\x01\xcc\x81"},
        PromptCase{"erased_with_its_circle",
                   "\xcc\x81\x7f"
                   "1",
                   "1",
                   {},
                   "1"},
        PromptCase{"on_its_character_it_stays_there", "e\xcc\x81", "e\xcc\x81", {}, "e\xcc\x81"}),
    [](const auto& info) { return std::string(info.param.name); });

// Format and other invisible characters, shown by their code point.
INSTANTIATE_TEST_SUITE_P(
    InvisibleCharacters, PromptLine,
    ::testing::Values(PromptCase{"byte_order_mark",
                                 "\xef\xbb\xbf"
                                 "1f\r",
                                 "<U+FEFF>1f",
                                 {"\xef\xbb\xbf"
                                  "1f\n"}},
                      PromptCase{"zero_width_space",
                                 "\xe2\x80\x8b"
                                 "1f",
                                 "<U+200B>1f",
                                 {},
                                 "\xe2\x80\x8b"
                                 "1f"},
                      PromptCase{"word_joiner",
                                 "\xe2\x81\xa0"
                                 "1f",
                                 "<U+2060>1f",
                                 {},
                                 "\xe2\x81\xa0"
                                 "1f"},
                      PromptCase{"zero_width_joiner",
                                 "\xe2\x80\x8d"
                                 "1f",
                                 "<U+200D>1f",
                                 {},
                                 "\xe2\x80\x8d"
                                 "1f"},
                      // Each takes the columns it is shown in: the line's start is found
                      // again from a later row, the prompt's row left as it is.
                      PromptCase{"home_on_a_narrow_screen",
                                 "\xe2\x80\x8b\xe2\x80\x8b\xe2\x80\x8b"
                                 "abcdefghij\x1b[Hx",
                                 "x<U+200B><\nU+200B><U+\n200B>abcde\nfghij",
                                 {},
                                 "x\xe2\x80\x8b\xe2\x80\x8b\xe2\x80\x8b"
                                 "abcdefghij",
                                 usual,
                                 10}),
    [](const auto& info) { return std::string(info.param.name); });

// Characters whose cells terminals disagree on, and blanks that end no
// number, shown by their code points; the white space that ends a number is
// a gap.
INSTANTIATE_TEST_SUITE_P(
    CertainCells, PromptLine,
    ::testing::Values(PromptCase{"hangul_vowel_by_its_code_point",
                                 "\xe1\x85\xa1"
                                 "1f\r",
                                 "<U+1161>1f",
                                 {"\xe1\x85\xa1"
                                  "1f\n"}},
                      PromptCase{"hangul_vowel_erased_whole", "ab\xe1\x85\xa1\x7f", "ab", {}, "ab"},
                      PromptCase{"no_break_spaces",
                                 "\xc2\xa0\xc2\xa0"
                                 "1f\r",
                                 "<U+00A0><U+00A0>1f",
                                 {"\xc2\xa0\xc2\xa0"
                                  "1f\n"}},
                      PromptCase{"form_feed_and_vertical_tab_typed_are_gaps",
                                 "1\x0c"
                                 "f\x0b"
                                 "2",
                                 "1 f 2",
                                 {},
                                 "1\x0c"
                                 "f\x0b"
                                 "2"}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected screens still show ^A and ^?, so the setting must not change how the line is drawn.
// In "1\x01\x7f" the erase has to clear both columns of ^A.
const auto withoutEchoctl = [](LineEditingKeys& k) { k.echoControl = false; };

// Control characters are shown as ^X, also where the terminal would show
// them raw (stty -echoctl).
INSTANTIATE_TEST_SUITE_P(
    ControlCharacters, PromptLine,
    ::testing::Values(
        PromptCase{"ctrl_a_without_echoctl",
                   "1\x01"
                   "f\r",
                   "1^Af",
                   {"1\x01"
                    "f\n"},
                   {},
                   withoutEchoctl},
        PromptCase{"quoted_del_without_echoctl", "1\x16\x7f", "1^?", {}, "1\x7f", withoutEchoctl},
        PromptCase{"c1_control", "\xc2\x85", "<U+0085>", {}, "\xc2\x85"},
        PromptCase{"eight_bit_control",
                   "\x85\xe9",
                   "<85>\xe9",
                   {},
                   "\x85\xe9",
                   [](LineEditingKeys& k) { k.utf8 = false; }},
        PromptCase{"erase_takes_a_stand_in_whole",
                   "1\x01\x7f"
                   "f",
                   "1f",
                   {},
                   "1f",
                   withoutEchoctl}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl+V quotes the next key when it is a character; any other key does
// what it does alone and ends the quoting.
INSTANTIATE_TEST_SUITE_P(
    LiteralNext, PromptLine,
    ::testing::Values(
        PromptCase{"left_is_not_quoted", "1f\x16\x1b[D\r", "1f", {"1f\n"}},
        PromptCase{"function_key_ends_the_quoting",
                   "9\x16\x1b[15~\x15"
                   "2\r",
                   "2",
                   {"2\n"}},
        PromptCase{"home_ends_the_quoting",
                   "7\x16\x1b[H\x7f"
                   "3\r",
                   "37",
                   {"37\n"}},
        PromptCase{"delete_and_end_are_not_quoted",
                   "12\x1b[H\x16\x1b[3~\x16\x1b[F\x7f"
                   "5",
                   "5",
                   {},
                   "5"},
        PromptCase{"mouse_report_ends_the_quoting",
                   "4\x16\x1b[M !!\x7f"
                   "d",
                   "d",
                   {},
                   "d"},
        PromptCase{"paste_mark_ends_the_quoting",
                   "\x16\x1b[200~2\x7f\x1b[201~"
                   "6",
                   "6",
                   {},
                   "6"},
        PromptCase{"enter_quoted_is_text", "1\x16\rf\r", "1 f", {"1\rf\n"}},
        PromptCase{
            "quoted_character_of_several_bytes", "\x16\xc3\xa9x", "\xc3\xa9x", {}, "\xc3\xa9x"},
        PromptCase{"literal_next_quoted", "\x16\x16", "^V", {}, "\x16"}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys that move the cursor are expected to have no effect at all. For "1", Home, Delete, End,
// Right, "2" the entry stays "12"; had Home and Delete worked, the 1 would be gone. Erase, kill
// and word erase still work, because they act at the end of the line.
const auto movesNoCursor = [](LineEditingKeys& k) { k.movesCursor = false; };

// A terminal that moves no cursor (TERM=dumb) is written no escape
// sequence: the line is edited at its end only.
INSTANTIATE_TEST_SUITE_P(
    NoCursorMovement, PromptLine,
    ::testing::Values(PromptCase{"cursor_keys_do_nothing",
                                 "1\x1b[D"
                                 "2\r",
                                 "12",
                                 {"12\n"},
                                 {},
                                 movesNoCursor},
                      PromptCase{"home_delete_end_and_right_do_nothing",
                                 "1\x1b[H\x1b[3~\x1b[F\x1b[C"
                                 "2",
                                 "12",
                                 {},
                                 "12",
                                 movesNoCursor},
                      PromptCase{"erase_at_the_end",
                                 "12\x7f"
                                 "3",
                                 "13",
                                 {},
                                 "13",
                                 movesNoCursor},
                      PromptCase{"erase_of_a_wide_character",
                                 "\xe4\xb8\xad\x7f"
                                 "f",
                                 "f",
                                 {},
                                 "f",
                                 movesNoCursor},
                      PromptCase{
                          "erase_of_a_stand_in", "1\x16\x01\x7f", "1", {}, "1", movesNoCursor},
                      PromptCase{"mark_joining_the_last_character",
                                 "e\xcc\x81",
                                 "e\xcc\x81",
                                 {},
                                 "e\xcc\x81",
                                 movesNoCursor},
                      PromptCase{"kill",
                                 "ab\x15"
                                 "c",
                                 "c",
                                 {},
                                 "c",
                                 movesNoCursor},
                      PromptCase{"word_erase", "ab cd\x17", "ab", {}, "ab ", movesNoCursor}),
    [](const auto& info) { return std::string(info.param.name); });

// A console that gives a combining mark a cell of its own and a CJK
// character one column (Wine): the editor takes its widths.
INSTANTIATE_TEST_SUITE_P(ConsoleWidths, PromptLine,
                         ::testing::Values(PromptCase{"marks_in_cells_of_their_own",
                                                      repeated("e\xcc\x81", 3),
                                                      repeated("e\xcc\x81", 3),
                                                      {},
                                                      repeated("e\xcc\x81", 3),
                                                      usual,
                                                      80,
                                                      {},
                                                      true},
                                           PromptCase{"home_on_a_line_of_marks",
                                                      repeated("e\xcc\x81", 60) + "\x1b[H1f",
                                                      joined({"1f", repeated("e\xcc\x81", 39), "\n",
                                                              repeated("e\xcc\x81", 21)}),
                                                      {},
                                                      joined({"1f", repeated("e\xcc\x81", 60)}),
                                                      usual,
                                                      80,
                                                      {},
                                                      true},
                                           PromptCase{"mark_split_from_its_character_at_the_edge",
                                                      "abcdef\xcc\x81",
                                                      "abcdef\n\xcc\x81",
                                                      {},
                                                      "abcdef\xcc\x81",
                                                      usual,
                                                      6,
                                                      {},
                                                      true},
                                           PromptCase{"home_on_a_line_of_cjk_in_one_column_each",
                                                      repeated("\xe4\xb8\xad", 51) + "\x1b[H1",
                                                      joined({"1", repeated("\xe4\xb8\xad", 51)}),
                                                      {},
                                                      joined({"1", repeated("\xe4\xb8\xad", 51)}),
                                                      usual,
                                                      80,
                                                      {},
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The columns xterm and tmux give the hexagrams and the circled numbers on
// black squares, whatever their East Asian width.
int xtermColumnsOf(char32_t c) {
  if ((c >= 0x4DC0 && c <= 0x4DFF) || (c >= 0x3248 && c <= 0x324F)) {
    return 2;
  }
  return columnsOf(c);
}

TEST(LineEditor, EditsALineOfCharactersTerminalsMakeWide) {
  for (const std::string_view wide : {"\xe4\xb7\x80", "\xe3\x89\x88"}) {
    LineEditor editor(utf8Keys());
    editor.setWidth(10);
    TerminalScreen screen(10, true, &xtermColumnsOf);
    for (const TypedKey& key : typedKeysOf(repeated(wide, 6) + "1f\x1b[Hx")) {
      DrawSteps steps;
      editor.take(key, steps);
      screen.feed(vtSequencesOf(steps));
    }
    EXPECT_EQ(screen.text(), joined({"x", repeated(wide, 4), "\n", repeated(wide, 2), "1f"}))
        << wide;
    EXPECT_EQ(screen.row(), 0);
    EXPECT_EQ(screen.column(), 1);
  }
}

// A change is drawn from the first character that the screen shows
// otherwise: the text a key writes is the line from there on, and the screen
// is what a fresh drawing of the line gives.
struct DifferenceCase {
  const char* name;
  int width;
  std::string before;  // typed first
  std::string key;
  std::string written;  // the text the key writes, moves and erasing left out

  friend std::ostream& operator<<(std::ostream& out, const DifferenceCase& c) {
    return out << c.name;
  }
};

class LineEditorDifference : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(LineEditorDifference, WritesTheLineFromItsFirstChange) {
  const DifferenceCase& c = GetParam();
  PromptCase prompt{"", "", "", {}};
  prompt.width = c.width;
  PromptedLine line(prompt);
  line.type(c.before);
  std::string written;
  for (const TypedKey& key : typedKeysOf(c.key)) {
    DrawSteps steps;
    line.editor.take(key, steps);
    for (const DrawStep& step : steps) {
      written += step.text;
    }
    line.show(vtSequencesOf(steps));
  }
  EXPECT_EQ(written, c.written);
  // A row the line no longer reaches stays on the screen, empty.
  const TerminalScreen fresh = line.drawnAfresh();
  EXPECT_EQ(line.screen.text(), fresh.text());
  EXPECT_EQ(line.screen.row(), fresh.row());
  EXPECT_EQ(line.screen.column(), fresh.column());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditorDifference,
    ::testing::Values(
        DifferenceCase{"insert_in_the_middle", 80, "abcdef\x1b[D\x1b[D\x1b[D", "X", "Xdef"},
        DifferenceCase{"erase_in_the_middle", 80, "abcdef\x1b[D\x1b[D\x1b[D", "\x7f", "def"},
        DifferenceCase{"delete_in_the_middle", 80, "abcdef\x1b[D\x1b[D\x1b[D", "\x1b[3~", "ef"},
        DifferenceCase{"insert_in_a_long_line_writes_what_follows", 10,
                       repeated("0123456789", 30) + repeated("\x1b[D", 15), "X",
                       "X" + repeated("0123456789", 1).substr(5) + "0123456789"},
        DifferenceCase{"insert_in_the_last_column", 5, "abcdefgh\x1b[H\x1b[C\x1b[C\x1b[C\x1b[C",
                       "X", "Xefgh"},
        DifferenceCase{"insert_before_a_line_ending_in_a_pending_wrap", 5, "abcde\x1b[D", "X",
                       "Xe"},
        DifferenceCase{"wide_character_pushed_to_the_next_row", 5,
                       "a\xe4\xb8\xad\xe4\xb8\xad\x1b[D", "b", "b\xe4\xb8\xad"},
        DifferenceCase{"wide_character_brought_back_to_the_row", 5,
                       "a\xe4\xb8\xad"
                       "b\xe4\xb8\xad\x1b[D",
                       "\x7f", "\xe4\xb8\xad"},
        DifferenceCase{"combining_mark_typed_after_a_character_redraws_it", 80, "abc\x1b[D\x1b[D",
                       "\xcc\x81",
                       "a\xcc\x81"
                       "bc"},
        DifferenceCase{"combining_mark_joined_to_the_character_before_it", 80,
                       "e\x01\xcc\x81\x1b[D\x1b[D", "\x1b[3~", "e\xcc\x81"},
        DifferenceCase{"cursor_moves_write_nothing", 5, "abcdefgh", "\x1b[H\x1b[C\x1b[F\x1b[D",
                       ""}),
    [](const auto& info) { return std::string(info.param.name); });

// On a screen of known rows (the Windows console's buffer), a line taller
// than the screen is shown a screenful at a time, short of the last row,
// and the cursor's row is always among them. The screen: 20 columns, 10
// rows, the prompt on the first, the line from the second.
struct ShortScreenCase {
  const char* name;
  std::string typed;
  std::string entry;  // what the line then holds
  int topRow;         // the first row of the line shown, on the screen's first
  int cursorRow;      // on the screen
  int cursorColumn;

  friend std::ostream& operator<<(std::ostream& out, const ShortScreenCase& c) {
    return out << c.name;
  }
};

// `1` and 249 more characters, which no row repeats.
std::string tallLine() {
  std::string line = "1";
  for (int i = 0; i < 249; ++i) {
    line += static_cast<char>('a' + i % 23);
  }
  return line;
}

class LineEditorOnAShortScreen : public ::testing::TestWithParam<ShortScreenCase> {};

TEST_P(LineEditorOnAShortScreen, KeepsTheCursorsRowOnTheScreen) {
  const ShortScreenCase& c = GetParam();
  constexpr int kColumns = 20;
  constexpr int kRows = 10;
  testing::EmulatedTerminal terminal(kRows, kColumns);
  // The terminal driver's output processing: a line feed starts the row.
  const auto feed = [&terminal](std::string_view bytes) {
    std::string out;
    for (const char b : bytes) {
      out += b == '\n' ? std::string("\r\n") : std::string(1, b);
    }
    terminal.feed(out);
  };
  feed(std::string(kPromptRow) + "\n");
  LineEditor editor(utf8Keys());
  editor.setWidth(kColumns);
  editor.setScreenRows(kRows, 1);
  feed(vtSequencesOf(editor.echoOfEntry()));
  for (const TypedKey& key : typedKeysOf(c.typed)) {
    DrawSteps steps;
    editor.take(key, steps);
    feed(vtSequencesOf(steps));
  }
  ASSERT_EQ(editor.entry(), c.entry);
  for (int row = 0; row < kRows; ++row) {
    std::string shown;
    for (int column = 0; column < kColumns; ++column) {
      const std::u32string cell = terminal.cellAt(row, column).characters;
      shown += cell.empty() ? ' ' : static_cast<char>(cell.front());
    }
    const auto lineRow = static_cast<std::size_t>(c.topRow + row);
    std::string expected = row < kRows - 1 && lineRow * kColumns < c.entry.size()
                               ? c.entry.substr(lineRow * kColumns, kColumns)
                               : "";
    expected.resize(kColumns, ' ');
    EXPECT_EQ(shown, expected) << "row " << row;
  }
  EXPECT_EQ(terminal.cursorRow(), c.cursorRow);
  EXPECT_EQ(terminal.cursorColumn(), c.cursorColumn);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LineEditorOnAShortScreen,
    ::testing::Values(
        // The line scrolls the prompt off; its end stays on the screen.
        ShortScreenCase{"typed_past_the_bottom", tallLine(), tallLine(), 4, 8, 10},
        ShortScreenCase{"home", tallLine() + "\x1b[H", tallLine(), 0, 0, 0},
        ShortScreenCase{"home_and_a_key", tallLine() + "\x1b[H2", "2" + tallLine(), 0, 0, 1},
        ShortScreenCase{"home_a_key_and_end", tallLine() + "\x1b[H2\x1b[F", "2" + tallLine(), 4, 8,
                        11},
        // The rows shown move no further than the cursor's row needs.
        ShortScreenCase{"left_past_the_top", tallLine() + repeated("\x1b[D", 200), tallLine(), 2, 0,
                        10},
        // Once it fits again, it is drawn whole from the screen's first row: the
        // prompt went off the top.
        ShortScreenCase{"erased_back_to_fit", tallLine() + repeated("\x7f", 100),
                        tallLine().substr(0, 150), 0, 7, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// With standard output elsewhere the screen is not cleared before a redraw:
// the line is drawn again where it is, once.
TEST(LineEditor, RedrawInPlaceDrawsTheLineOnceWhereItIs) {
  for (const bool movesCursor : {true, false}) {
    PromptCase c{"", "", "", {}};
    c.width = 10;
    c.settings = [movesCursor](LineEditingKeys& k) { k.movesCursor = movesCursor; };
    PromptedLine line(c);
    line.type(movesCursor ? "1f\x01xyzabcdefgh\x1b[D\x1b[D" : "1f\x01xyzabcdefgh");
    const std::vector<std::string> before = line.screen.rows();
    line.show(vtSequencesOf(line.editor.redrawInPlace()));
    if (movesCursor) {
      EXPECT_EQ(line.screen.rows(), before);
      const TerminalScreen fresh = line.drawnAfresh();
      EXPECT_EQ(line.screen.row(), fresh.row());
      EXPECT_EQ(line.screen.column(), fresh.column());
    } else {
      // On a fresh row: the line is not overwritten where it cannot be
      // reached.
      EXPECT_EQ(line.screen.text(),
                std::string(kPromptRow) + "\n1f^Axyzabc\ndefgh\n1f^Axyzabc\ndefgh");
      EXPECT_EQ(line.written.find('\x1b'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace cuepick
