#include "console/line_editor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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
// "line:<released>", "interrupt", "quit" or "suspend"; the echo of it all;
// and the line still being edited, as echoed.
struct Outcome {
  std::vector<std::string> events;
  std::string echo;
  std::string entry;
};

Outcome type(const LineEditingKeys& keys, std::string_view typed) {
  LineEditor editor(keys);
  Outcome outcome;
  for (const char c : typed) {
    switch (editor.take(static_cast<unsigned char>(c), outcome.echo)) {
      case Event::Editing:
        break;
      case Event::Released:
        outcome.events.push_back("line:" + editor.release());
        break;
      case Event::Interrupt:
        outcome.events.emplace_back("interrupt");
        break;
      case Event::Quit:
        outcome.events.emplace_back("quit");
        break;
      case Event::Suspend:
        outcome.events.emplace_back("suspend");
        break;
    }
  }
  outcome.entry = editor.echoOfEntry();
  return outcome;
}

struct Case {
  const char* name;
  std::function<void(LineEditingKeys&)> settings;  // changes to the usual keys
  std::string typed;
  std::vector<std::string> events;
  std::string echo;
  std::string entry = {};

  friend std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }
};

const auto usual = [](LineEditingKeys&) {};

class LineEditorScript : public ::testing::TestWithParam<Case> {};

TEST_P(LineEditorScript, ReleasesAndEchoesAsTheTerminalWould) {
  const Case& c = GetParam();
  LineEditingKeys keys = usualKeys();
  c.settings(keys);
  const Outcome outcome = type(keys, c.typed);
  EXPECT_EQ(outcome.events, c.events);
  EXPECT_EQ(outcome.echo, c.echo);
  EXPECT_EQ(outcome.entry, c.entry);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, LineEditorScript,
    ::testing::Values(
        Case{"enter_releases_the_line_with_a_line_feed", usual, "1f\r", {"line:1f\n"}, "1f\n"},
        Case{"line_feed_ends_it_too", usual, "1f\n", {"line:1f\n"}, "1f\n"},
        Case{"two_lines_in_one_burst",
             usual,
             "1A 2B\rc\r",
             {"line:1A 2B\n", "line:c\n"},
             "1A 2B\nc\n"},
        Case{"erase_removes_one_character",
             usual,
             "1g\x7f"
             "f\r",
             {"line:1f\n"},
             "1g\b \bf\n"},
        Case{"erase_on_an_empty_line_does_nothing",
             usual,
             "\x7f"
             "5\r",
             {"line:5\n"},
             "5\n"},
        Case{"erase_takes_a_whole_utf8_character",
             [](LineEditingKeys& k) { k.utf8 = true; },
             "\xc3\xa9\x7f"
             "2b\r",
             {"line:2b\n"},
             "\xc3\xa9\b \b2b\n"},
        Case{"without_utf8_erase_takes_one_byte",
             usual,
             "\xc3\xa9\x7f\r",
             {"line:\xc3\n"},
             "\xc3\xa9\b \b\n"},
        Case{"erase_of_a_control_character_clears_both_columns",
             usual,
             "\x01\x7f",
             {},
             "^A\b \b\b \b"},
        Case{"kill_clears_the_line",
             usual,
             "b9\x15"
             "2e\r",
             {"line:2e\n"},
             "b9\b \b\b \b2e\n"},
        Case{"word_erase_takes_the_last_word",
             usual,
             "12 b9\x17"
             "2e\r",
             {"line:12 2e\n"},
             "12 b9\b \b\b \b2e\n"},
        Case{"word_erase_takes_the_blanks_after_the_word_too",
             usual,
             "b9  \x17",
             {},
             "b9  \b \b\b \b\b \b\b \b"},
        Case{"word_erase_stops_at_a_character_outside_words",
             usual,
             "1f-2\x17",
             {},
             "1f-2\b \b",
             "1f-"},
        Case{"literal_next_makes_a_special_character_text",
             usual,
             "\x16\x7f"
             "1\r",
             {"line:\x7f"
              "1\n"},
             "^?1\n"},
        Case{"literal_next_makes_enter_text",
             usual,
             "\x16\r"
             "\r",
             {"line:\r\n"},
             "^M\n"},
        Case{"end_of_file_on_an_empty_line_is_the_end", usual, "\x04", {"line:"}, ""},
        Case{"end_of_file_after_text_releases_it_without_a_line_feed",
             usual,
             "1f\x04"
             "\x04",
             {"line:1f", "line:"},
             "1f"},
        Case{"interrupt_keeps_the_line_for_the_caller", usual, "b\x03", {"interrupt"}, "b^C", "b"},
        Case{"quit", usual, "\x1c", {"quit"}, "^\\"},
        Case{"suspend", usual, "1\x1a", {"suspend"}, "1^Z", "1"},
        Case{"signal_characters_off_are_text",
             [](LineEditingKeys& k) { k.interrupt = k.quit = k.suspend = std::nullopt; },
             "\x03\x1c\x1a\r",
             {"line:\x03\x1c\x1a\n"},
             "^C^\\^Z\n"},
        Case{"a_switched_off_erase_is_text",
             [](LineEditingKeys& k) { k.erase = std::nullopt; },
             "1\x7f\r",
             {"line:1\x7f\n"},
             "1^?\n"},
        Case{"erase_as_set_by_the_user",
             [](LineEditingKeys& k) { k.erase = '\b'; },
             "1g\bf\x7f\r",
             {"line:1f\x7f\n"},
             "1g\b \bf^?\n"},
        Case{"carriage_return_ignored",
             [](LineEditingKeys& k) { k.ignoreCarriageReturn = true; },
             "1\r"
             "f\n",
             {"line:1f\n"},
             "1f\n"},
        Case{"carriage_return_is_text_without_its_mapping",
             [](LineEditingKeys& k) { k.carriageReturnIsNewLine = false; },
             "1\r"
             "f\n",
             {"line:1\rf\n"},
             "1^Mf\n"},
        Case{"line_feed_mapped_to_carriage_return",
             [](LineEditingKeys& k) { k.newLineIsCarriageReturn = true; },
             "1\n"
             "\r",
             {"line:1\r\n"},
             "1^M\n"},
        Case{"no_echo",
             [](LineEditingKeys& k) { k.echo = false; },
             "1g\x7f"
             "f\x15"
             "2\x03\r",
             {"interrupt", "line:2\n"},
             ""},
        Case{"control_characters_raw_without_echoctl",
             [](LineEditingKeys& k) { k.echoControl = false; },
             "\x01\x7f\x03",
             {"interrupt"},
             "\x01\b \b\x03"},
        Case{"erase_of_a_tab_goes_back_to_the_column_before_it",
             usual,
             "12\t\x7f",
             {},
             "12\t\b \b\b \b\b \b\b \b\b \b\b \b",
             "12"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineEditor, DiscardedEntryIsGoneAndTheNextLineStartsAfresh) {
  LineEditor editor(usualKeys());
  std::string echo;
  for (const char c : std::string_view("1f")) {
    editor.take(static_cast<unsigned char>(c), echo);
  }
  editor.discardEntry();
  EXPECT_EQ(editor.echoOfEntry(), "");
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
