#include "console/prompt.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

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

// A terminal that plays back typed bytes and answers each raise from a
// script. Its transcript shows the echo, each raise as "<raise>" and each
// redraw as "<redraw:line so far>".
class ScriptedPromptTerminal final : public PromptTerminal {
 public:
  ScriptedPromptTerminal(std::string typed, std::deque<RaiseOutcome> answers,
                         const LineEditor& editor)
      : typed_(std::move(typed)), answers_(std::move(answers)), editor_(editor) {}

  std::optional<unsigned char> readByte() override {
    if (next_ == typed_.size()) {
      return std::nullopt;
    }
    return static_cast<unsigned char>(typed_[next_++]);
  }
  void echo(std::string_view text) override { transcript_ += text; }
  RaiseOutcome raise(PromptSignal signal) override {
    raised_.push_back(signal);
    transcript_ += "<raise>";
    const RaiseOutcome answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  void redraw() override { transcript_ += "<redraw:" + editor_.echoOfEntry() + ">"; }

  const std::string& transcript() const { return transcript_; }
  const std::vector<PromptSignal>& raised() const { return raised_; }
  bool answersLeft() const { return !answers_.empty(); }

 private:
  std::string typed_;
  std::size_t next_ = 0;
  std::deque<RaiseOutcome> answers_;
  const LineEditor& editor_;
  std::string transcript_;
  std::vector<PromptSignal> raised_;
};

struct PromptCase {
  const char* name;
  std::string typed;
  std::deque<RaiseOutcome> answers;  // the platform's answer to each raise
  std::string line;                  // what the prompt released
  std::vector<PromptSignal> raised;
  std::string transcript;
};

class EditPromptLine : public ::testing::TestWithParam<PromptCase> {};

TEST_P(EditPromptLine, ActsOnEachByteAsTheTerminalWould) {
  const PromptCase& c = GetParam();
  LineEditor editor(usualKeys());
  ScriptedPromptTerminal terminal(c.typed, c.answers, editor);
  EXPECT_EQ(editPromptLine(editor, terminal), c.line);
  EXPECT_EQ(terminal.raised(), c.raised);
  EXPECT_EQ(terminal.transcript(), c.transcript);
  EXPECT_FALSE(terminal.answersLeft());
}

using enum PromptSignal;
using enum RaiseOutcome;

// The platform's answer alone decides whether the line survives a signal:
// an ignored suspend drops it even when the program was continued for some
// other reason meanwhile, as a terminal would.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditPromptLine,
    ::testing::Values(PromptCase{"ReleasesTheLineAtItsLineFeed", "1f\n", {}, "1f\n", {}, "1f\n"},
                      PromptCase{"ErasesAsItEchoes",
                                 "1x\x7f"
                                 "f\n",
                                 {},
                                 "1f\n",
                                 {},
                                 "1x\b \bf\n"},
                      PromptCase{"EndOfFileOnAnEmptyLineIsTheEnd", "\x04", {}, "", {}, ""},
                      PromptCase{"TerminalGoneMidLineIsTheEnd", "1f", {}, "", {}, "1f"},
                      PromptCase{"IgnoredInterruptDropsTheLine",
                                 "ab\x03"
                                 "cd\n",
                                 {Ignored},
                                 "cd\n",
                                 {Interrupt},
                                 "ab^C<raise>cd\n"},
                      PromptCase{"IgnoredQuitDropsTheLine",
                                 "ab\x1c"
                                 "cd\n",
                                 {Ignored},
                                 "cd\n",
                                 {Quit},
                                 "ab^\\<raise>cd\n"},
                      PromptCase{"IgnoredSuspendDropsTheLine",
                                 "ab\x1a"
                                 "cd\n",
                                 {Ignored},
                                 "cd\n",
                                 {Suspend},
                                 "ab^Z<raise>cd\n"},
                      PromptCase{"ContinuedAfterSuspendRedrawsAndKeepsTheLine",
                                 "ab\x1a"
                                 "cd\n",
                                 {Continued},
                                 "abcd\n",
                                 {Suspend},
                                 "ab^Z<raise><redraw:ab>cd\n"},
                      PromptCase{"EachSignalIsAnsweredOnItsOwn",
                                 "a\x1a"
                                 "b\x1a"
                                 "c\n",
                                 {Continued, Ignored},
                                 "c\n",
                                 {Suspend, Suspend},
                                 "a^Z<raise><redraw:a>b^Z<raise>c\n"}),
    [](const ::testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cuepick
