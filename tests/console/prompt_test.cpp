#include "console/prompt.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/terminal_screen.hpp"

namespace cuepick {
namespace {

LineEditingKeys usualKeys() {
  LineEditingKeys keys;
  keys.erase = 0x7F;
  keys.endOfFile = 0x04;  // Ctrl+D
  keys.interrupt = 0x03;  // Ctrl+C
  keys.quit = 0x1C;       // Ctrl+\ (backslash)
  keys.suspend = 0x1A;    // Ctrl+Z
  return keys;
}

// A terminal that plays back typed keys and answers each raise from a
// script. What the prompt echoes lands on a screen 20 columns wide; a redraw
// clears that screen and draws the entry again, as the platforms do after
// a stop.
class ScriptedPromptTerminal final : public PromptTerminal {
 public:
  ScriptedPromptTerminal(std::vector<TypedKey> typed, std::deque<RaiseOutcome> answers,
                         LineEditor& editor)
      : typed_(std::move(typed)), answers_(std::move(answers)), editor_(editor) {}

  TypedKey readTypedKey() override {
    if (next_ == typed_.size()) {
      return TypedKey::of(TypedKey::Kind::Failed);
    }
    return typed_[next_++];
  }
  void echo(std::string_view text) override { screen_.feed(text); }
  RaiseOutcome raise(PromptSignal signal) override {
    raised_.push_back(signal);
    const RaiseOutcome answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  void redraw() override {
    ++redraws_;
    screen_ = TerminalScreen(kWidth, true);
    screen_.feed(editor_.echoOfEntry());
  }

  std::string screen() const { return screen_.text(); }
  const std::vector<PromptSignal>& raised() const { return raised_; }
  int redraws() const { return redraws_; }
  bool answersLeft() const { return !answers_.empty(); }

 private:
  static constexpr int kWidth = 20;
  std::vector<TypedKey> typed_;
  std::size_t next_ = 0;
  std::deque<RaiseOutcome> answers_;
  LineEditor& editor_;
  TerminalScreen screen_{kWidth, true};
  std::vector<PromptSignal> raised_;
  int redraws_ = 0;
};

// Each byte of `typed` as a key of its own.
std::vector<TypedKey> bytesTyped(std::string_view typed) {
  std::vector<TypedKey> keys;
  for (const char c : typed) {
    keys.push_back(TypedKey::ofText(std::string(1, c)));
  }
  return keys;
}

std::vector<TypedKey> operator+(std::vector<TypedKey> keys, const std::vector<TypedKey>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

const std::vector<TypedKey> kLeft{TypedKey::of(TypedKey::Kind::Left)};
const std::vector<TypedKey> kIgnored{TypedKey::of(TypedKey::Kind::Ignored)};

struct PromptCase {
  const char* name;
  std::vector<TypedKey> typed;
  std::deque<RaiseOutcome> answers;  // the platform's answer to each raise
  std::string line;                  // what the prompt released
  std::vector<PromptSignal> raised;
  int redraws;
  std::string screen;  // what the terminal shows at the end
};

class EditPromptLine : public ::testing::TestWithParam<PromptCase> {};

TEST_P(EditPromptLine, ActsOnEachKeyAsTheTerminalWould) {
  const PromptCase& c = GetParam();
  LineEditor editor(usualKeys());
  editor.setWidth(20);
  ScriptedPromptTerminal terminal(c.typed, c.answers, editor);
  EXPECT_EQ(editPromptLine(editor, terminal), c.line);
  EXPECT_EQ(terminal.raised(), c.raised);
  EXPECT_EQ(terminal.redraws(), c.redraws);
  EXPECT_EQ(terminal.screen(), c.screen);
  EXPECT_FALSE(terminal.answersLeft());
}

using enum PromptSignal;
using enum RaiseOutcome;

// The platform's answer alone decides whether the line survives a signal:
// an ignored suspend drops it even when the program was continued for some
// other reason meanwhile, as a terminal would.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditPromptLine,
    ::testing::Values(
        PromptCase{"ReleasesTheLineAtItsLineFeed", bytesTyped("1f\n"), {}, "1f\n", {}, 0, "1f"},
        PromptCase{"ErasesAsItEchoes",
                   bytesTyped("1x\x7f"
                              "f\n"),
                   {},
                   "1f\n",
                   {},
                   0,
                   "1f"},
        PromptCase{"EditingKeysMoveWithinTheLineAndAreNoData",
                   bytesTyped("2") + kLeft + kIgnored + bytesTyped("3\n"),
                   {},
                   "32\n",
                   {},
                   0,
                   "32"},
        PromptCase{"EndOfFileOnAnEmptyLineIsTheEnd", bytesTyped("\x04"), {}, "", {}, 0, ""},
        PromptCase{"TerminalGoneMidLineIsTheEnd", bytesTyped("1f"), {}, "", {}, 0, "1f"},
        PromptCase{"IgnoredInterruptDropsTheLine",
                   bytesTyped("ab\x03"
                              "cd\n"),
                   {Ignored},
                   "cd\n",
                   {Interrupt},
                   0,
                   "ab^C\ncd"},
        PromptCase{"IgnoredQuitDropsTheLine",
                   bytesTyped("ab\x1c"
                              "cd\n"),
                   {Ignored},
                   "cd\n",
                   {Quit},
                   0,
                   "ab^\\\ncd"},
        PromptCase{"IgnoredSuspendDropsTheLine",
                   bytesTyped("ab\x1a"
                              "cd\n"),
                   {Ignored},
                   "cd\n",
                   {Suspend},
                   0,
                   "ab^Z\ncd"},
        PromptCase{"ContinuedAfterSuspendRedrawsAndKeepsTheLine",
                   bytesTyped("ab\x1a"
                              "cd\n"),
                   {Continued},
                   "abcd\n",
                   {Suspend},
                   1,
                   "abcd"},
        PromptCase{"EachSignalIsAnsweredOnItsOwn",
                   bytesTyped("a\x1a"
                              "b\x1a"
                              "c\n"),
                   {Continued, Ignored},
                   "c\n",
                   {Suspend, Suspend},
                   1,
                   "ab^Z\nc"}),
    [](const ::testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cuepick
