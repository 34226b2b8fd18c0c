#include "console/terminal_console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/terminal_screen.hpp"
#include "console/vt_sequences.hpp"

namespace cuepick {
namespace {

// What the fake terminal does while the console waits for a key.
struct Happening {
  enum class Kind { Typed, Resized, Continued, ContinuedInTheBackground, ContinuedOrphaned };
  Kind kind;
  std::string text;  // Typed: the key's text
  int columns = 0;   // Resized: the new width
  // Continued: the erase character the user set while the program was
  // stopped (stty erase ^H), if any.
  std::optional<unsigned char> erase = {};
};

Happening typed(std::string text) {
  return {Happening::Kind::Typed, std::move(text)};
}
// Each character typed as a key of its own.
std::vector<Happening> typedEach(std::string_view text) {
  std::vector<Happening> keys;
  for (const char c : text) {
    keys.push_back(typed(std::string(1, c)));
  }
  return keys;
}
std::vector<Happening> operator+(std::vector<Happening> a, const std::vector<Happening>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::size_t occurrences(std::string_view text, std::string_view what) {
  std::size_t found = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size())) {
    ++found;
  }
  return found;
}

Happening resizedTo(int columns) {
  return {Happening::Kind::Resized, {}, columns};
}
const Happening kContinued{Happening::Kind::Continued, {}};
// Continued in the background (bg): the wait for the foreground stops the
// program until fg, which continues it once more.
const Happening kContinuedInTheBackground{Happening::Kind::ContinuedInTheBackground, {}};
// Continued in the background of an orphaned process group, whose
// foreground can never be had.
const Happening kContinuedOrphaned{Happening::Kind::ContinuedOrphaned, {}};
// Continued by fg after `stty erase <erase>` at the shell.
Happening continuedWithErase(unsigned char erase,
                             Happening::Kind kind = Happening::Kind::Continued) {
  return {kind, {}, 0, erase};
}

// What the shell writes while the program is stopped: its notice of the
// stop, after the echo of the key that stopped it, and the echo of fg.
constexpr std::string_view kShellLines = "\n[1]+ Stopped\n$ fg\n";

struct TerminalSetup {
  bool outputIsTerminal = true;
  bool movesCursor = true;
  RawMode::Outcome rawMode = RawMode::Outcome::Held;
  int columns = 40;
  PortFacts::Input input = PortFacts::Input::Terminal;
  bool endsAtCtrlZ = false;
  bool keepsRawModeForOtherInput = false;
  std::string standardInput = {};  // when input is not the terminal
};

// A terminal and its screen, as the port shows them to the console: the
// screen model shows standard output (when it is the terminal) and the
// drawing; standard output elsewhere is kept apart. A blanking starts a new
// screen model at the terminal's current width.
class FakeTerminal {
 public:
  explicit FakeTerminal(TerminalSetup setup) : setup(setup), screen(setup.columns, true) {}

  TerminalSetup setup;
  std::deque<Happening> happenings;
  std::deque<RaiseOutcome> raiseAnswers;  // the platform's answer to each raise
  std::vector<PromptSignal> raised;
  TerminalScreen screen;
  std::string everything;  // all bytes the terminal got, a blanking as <clear>
  std::string redirected;  // standard output when it is not the terminal
  std::string errors;
  RedrawRequest request = RedrawRequest::None;
  bool inTheBackground = false;
  bool orphaned = false;
  int foregroundWaits = 0;
  int rawModeGivenBack = 0;
  int settingsReadAgain = 0;
  unsigned char erase = 0x7F;  // the saved terminal settings' erase character
};

class FakePort final : public ConsolePort, private JobControl {
 public:
  explicit FakePort(FakeTerminal& terminal) : t_(terminal) {
    facts_.outputIsTerminal = t_.setup.outputIsTerminal;
    facts_.input = t_.setup.input;
    facts_.endsAtCtrlZ = t_.setup.endsAtCtrlZ;
    facts_.keepsRawModeForOtherInput = t_.setup.keepsRawModeForOtherInput;
    facts_.movesCursor = t_.setup.movesCursor;
    facts_.jobControl = this;
  }

  const PortFacts& facts() const override { return facts_; }

  // Delivers the signals that come before the next key, as the wait sees
  // them; the end of the keys once they are used up.
  InputRead readKeyInput(std::optional<std::chrono::milliseconds> within) override {
    if (!bytes_.empty()) {
      const unsigned char byte = bytes_.front();
      bytes_.pop_front();
      return InputRead::ofByte(byte);
    }
    // A request already made ends the wait at once.
    if (t_.request != RedrawRequest::None || t_.happenings.empty()) {
      return t_.request != RedrawRequest::None ? InputRead::interrupted(takeRedrawRequest())
             : within                          ? InputRead::of(InputRead::Status::TimedOut)
                                               : InputRead::of(InputRead::Status::Closed);
    }
    const Happening next = t_.happenings.front();
    t_.happenings.pop_front();
    switch (next.kind) {
      case Happening::Kind::Typed:
        bytes_.assign(next.text.begin(), next.text.end());
        return readKeyInput(within);
      case Happening::Kind::Resized:
        t_.setup.columns = next.columns;
        t_.request = t_.request | RedrawRequest::Resized;
        break;
      case Happening::Kind::ContinuedInTheBackground:
        t_.inTheBackground = true;
        [[fallthrough]];
      case Happening::Kind::ContinuedOrphaned:
        t_.orphaned = next.kind == Happening::Kind::ContinuedOrphaned;
        [[fallthrough]];
      case Happening::Kind::Continued:
        t_.request = RedrawRequest::Continued;
        t_.erase = next.erase.value_or(t_.erase);
        if (!t_.inTheBackground && !t_.orphaned) {
          toTerminal(kShellLines);
        }
        break;
    }
    return InputRead::interrupted(takeRedrawRequest());
  }
  // A few bytes a call, as a pipe may give them.
  std::size_t readStandardInput(std::span<unsigned char> buffer) override {
    std::string& rest = t_.setup.standardInput;
    const std::size_t count = std::min({buffer.size(), rest.size(), std::size_t{3}});
    std::copy_n(rest.begin(), count, buffer.begin());
    rest.erase(0, count);
    return count;
  }

  void writeOutput(std::span<const ScreenPiece> pieces) override {
    for (const ScreenPiece& piece : pieces) {
      if (!t_.setup.outputIsTerminal) {
        t_.redirected += piece.text;
        continue;
      }
      if (piece.clearFirst) {
        t_.everything += "<clear>";
        t_.screen = TerminalScreen(t_.setup.columns, true);
      }
      toTerminal(piece.text);
    }
  }
  void writeError(std::string_view text) override { t_.errors += text; }
  void draw(std::span<const DrawStep> steps) override { toTerminal(vtSequencesOf(steps)); }

  RawMode takeRawMode() override {
    RawMode rawMode{t_.setup.rawMode, {}};
    rawMode.keys.erase = t_.erase;
    rawMode.keys.endOfFile = 0x04;  // Ctrl+D
    rawMode.keys.interrupt = 0x03;  // Ctrl+C
    rawMode.keys.quit = 0x1C;       // Ctrl+\ (backslash)
    rawMode.keys.suspend = 0x1A;    // Ctrl+Z
    return rawMode;
  }
  void giveBackRawMode() override { ++t_.rawModeGivenBack; }
  ScreenSize screenSize() override { return {t_.setup.columns, 0}; }

  // A continue after a stop is seen by the next wait, as the signal's
  // handler runs there.
  RaiseOutcome raise(PromptSignal signal) override {
    t_.raised.push_back(signal);
    const RaiseOutcome answer = t_.raiseAnswers.front();
    t_.raiseAnswers.pop_front();
    if (answer == RaiseOutcome::Continued) {
      t_.request = RedrawRequest::Continued;
    }
    return answer;
  }

 private:
  bool awaitForeground() override {
    ++t_.foregroundWaits;
    if (std::exchange(t_.inTheBackground, false)) {
      t_.request = RedrawRequest::Continued;  // by fg
      toTerminal(kShellLines);
    }
    return !t_.orphaned;
  }
  RedrawRequest takeRedrawRequest() override { return std::exchange(t_.request, {}); }
  RawMode takeRawModeAgain() override {
    ++t_.settingsReadAgain;
    return takeRawMode();
  }

  void toTerminal(std::string_view text) {
    t_.everything += text;
    t_.screen.feed(text);
  }

  FakeTerminal& t_;
  PortFacts facts_;
  std::deque<unsigned char> bytes_;
};

constexpr std::string_view kMenu = "Menu\nA) one\n\n";
constexpr std::string_view kPrompt = "\nEnter a number.\n";

// The console over the fake terminal, with the menu shown and a key read,
// as the menu loop does it.
struct Session {
  explicit Session(TerminalSetup setup) : terminal(setup) {}

  FakeTerminal terminal;
  TerminalConsole console{std::make_unique<FakePort>(terminal)};

  Key menuKey(std::vector<Happening> happenings) {
    terminal.happenings.assign(happenings.begin(), happenings.end());
    console.write(kMenu);
    return console.readKey();
  }
  // The prompt after a clearing, as the patch step shows it.
  std::optional<TokenStart> promptToken(std::vector<Happening> happenings) {
    terminal.happenings.assign(happenings.begin(), happenings.end());
    console.clearScreen();
    console.write(kPrompt);
    return console.readToken();
  }
};

std::string textOf(const std::optional<TokenStart>& token) {
  if (!token) {
    return "<end>";
  }
  std::string text(1, static_cast<char>(token->first));
  if (token->second != 0) {
    text += static_cast<char>(token->second);
  }
  return text;
}

// The screen shows the prompt's text and the entry below it.
std::string promptShowing(std::string_view entry) {
  return "\nEnter a number.\n" + std::string(entry);
}

struct RedrawCase {
  const char* name;
  TerminalSetup setup;
  bool atThePrompt;  // with "1" typed at the prompt, else at the menu
  std::vector<Happening> meanwhile;
  std::string screen;        // what the terminal shows afterwards
  std::size_t clearings;     // how often the screen was blanked
  const char* token = "1f";  // read at the prompt
};

class TerminalConsoleRedraw : public ::testing::TestWithParam<RedrawCase> {};

TEST_P(TerminalConsoleRedraw, DrawsTheScreenAgainAsTheRequestAsks) {
  const RedrawCase& c = GetParam();
  Session session(c.setup);
  std::vector<Happening> happenings = c.meanwhile;
  if (c.atThePrompt) {
    happenings.insert(happenings.begin(), typed("1"));
    happenings.push_back(typed("f"));
    happenings.push_back(typed("\r"));
    EXPECT_EQ(textOf(session.promptToken(happenings)), c.token);
  } else {
    happenings.push_back(typed("c"));
    EXPECT_EQ(session.menuKey(happenings), Key::ofByte('c'));
  }
  EXPECT_EQ(session.terminal.screen.text(), c.screen) << session.terminal.everything;
  EXPECT_EQ(occurrences(session.terminal.everything, "<clear>"), c.clearings);
  if (!c.setup.movesCursor) {
    EXPECT_EQ(session.terminal.everything.find('\x1b'), std::string::npos)
        << "an escape sequence on a terminal that moves no cursor";
  }
}

const TerminalSetup kTerminal{};
const TerminalSetup kOutputElsewhere{.outputIsTerminal = false};
const TerminalSetup kNarrowOutputElsewhere{.outputIsTerminal = false, .columns = 20};
const TerminalSetup kDumbTerminal{.movesCursor = false};
const TerminalSetup kDumbOutputElsewhere{.outputIsTerminal = false, .movesCursor = false};

const std::string kMenuShown = "Menu\nA) one";
// The rows the shell's lines take, after the program's last row.
const std::string kShellRows = "\n[1]+ Stopped\n$ fg";
// With the "1" before and the "f" after, an entry of three rows at 20
// columns.
const std::vector<Happening> kLongEntry = typedEach("2345678901234567890123456789012345678901234");
const std::string kLongEntryShown = "12345678901234567890\n12345678901234567890\n1234";

INSTANTIATE_TEST_SUITE_P(
    Requests, TerminalConsoleRedraw,
    ::testing::Values(
        RedrawCase{"NothingAskedDrawsOnce", kTerminal, false, {}, kMenuShown, 0},
        RedrawCase{"ResizedAtTheMenuBlanksAndDrawsItAgain",
                   kTerminal,
                   false,
                   {resizedTo(30)},
                   kMenuShown,
                   1},
        // Never blanked before the program blanks it itself: the first
        // menu follows the shell's lines, as when started in the foreground.
        RedrawCase{"ContinuedAtTheFirstMenuWritesItAgainBelowTheShell",
                   kTerminal,
                   false,
                   {kContinued},
                   kMenuShown + "\n\n" + kShellRows + "\n" + kMenuShown,
                   0},
        // Drawn once, in the foreground, however many continues that took.
        RedrawCase{"ContinuedInTheBackgroundDrawsOnceInTheForeground",
                   kTerminal,
                   false,
                   {kContinuedInTheBackground},
                   kMenuShown + "\n\n" + kShellRows + "\n" + kMenuShown,
                   0},
        RedrawCase{"ContinuedAtThePromptDrawsItWithTheEntry",
                   kTerminal,
                   true,
                   {kContinued},
                   promptShowing("1f"),
                   2},
        // The entry laid out for the new width: 25 columns of text wrap at 20.
        RedrawCase{"ResizedAtThePromptTheEntryTakesTheNewWidth", kTerminal, true,
                   std::vector{resizedTo(20)} + typedEach("123456789012345678901234"),
                   promptShowing("11234567890123456789\n01234f"), 2, "11"},
        // Standard output elsewhere: the terminal shows the entry alone,
        // drawn again where it is on a resize, rather than after itself.
        RedrawCase{"OutputElsewhereResizedRedrawsTheEntryInPlace", kNarrowOutputElsewhere, true,
                   kLongEntry + std::vector{resizedTo(20)}, kLongEntryShown + "f", 0, "12"},
        // After a stop the cursor is below the shell's lines: the entry
        // starts again there, and no row of the shell's is drawn over.
        RedrawCase{"OutputElsewhereContinuedDrawsTheEntryBelowTheShell", kNarrowOutputElsewhere,
                   true, kLongEntry + std::vector{kContinued},
                   kLongEntryShown + kShellRows + "\n" + kLongEntryShown + "f", 0, "12"},
        RedrawCase{"OutputElsewhereAtTheMenuDrawsNothing",
                   kOutputElsewhere,
                   false,
                   {kContinued},
                   kShellRows,
                   0},
        // A terminal that moves no cursor: screens follow each other.
        RedrawCase{
            "DumbTerminalSeparatesScreens", kDumbTerminal, true, {}, "\n" + promptShowing("1f"), 0},
        RedrawCase{"DumbTerminalLeavesTheScreenAsItIsOnAResize",
                   kDumbTerminal,
                   true,
                   {resizedTo(30)},
                   "\n" + promptShowing("1f"),
                   0},
        RedrawCase{"DumbTerminalContinuedStartsAFreshRow",
                   kDumbTerminal,
                   true,
                   {kContinued},
                   "\n" + promptShowing("1") + kShellRows + "\n\n" + promptShowing("1f"),
                   0},
        RedrawCase{"DumbTerminalOutputElsewhereContinuedStartsAFreshRow",
                   kDumbOutputElsewhere,
                   true,
                   {kContinued},
                   "1" + kShellRows + "\n\n1f",
                   0}),
    [](const ::testing::TestParamInfo<RedrawCase>& info) { return std::string(info.param.name); });

struct ContinueCase {
  const char* name;
  std::vector<Happening> atTheMenu;  // before `c` is typed there
  std::vector<Happening> atThePrompt;
  const char* token;  // the first token of the line released
  int settingsReadAgain;
};

class TerminalConsoleContinue : public ::testing::TestWithParam<ContinueCase> {};

// The user may change the terminal's settings while the program is stopped:
// each continue has them read again, in the foreground, before the next key.
TEST_P(TerminalConsoleContinue, ReadsTheTerminalsSettingsAgainBeforeTheNextKey) {
  const ContinueCase& c = GetParam();
  Session session(kTerminal);
  ASSERT_EQ(session.menuKey(c.atTheMenu + std::vector{typed("c")}), Key::ofByte('c'));
  EXPECT_EQ(textOf(session.promptToken(c.atThePrompt)), c.token) << session.terminal.everything;
  EXPECT_EQ(session.terminal.settingsReadAgain, c.settingsReadAgain);
}

constexpr unsigned char kCtrlH = 0x08;

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalConsoleContinue,
    ::testing::Values(ContinueCase{"EraseSetWhileStoppedAtThePromptErases",
                                   {},
                                   typedEach("45") + std::vector{continuedWithErase(kCtrlH)} +
                                       typedEach("\x08"
                                                 "6\r"),
                                   "46",
                                   1},
                      ContinueCase{"EraseSetWhileStoppedAtTheMenuErasesAtThePrompt",
                                   {continuedWithErase(kCtrlH)},
                                   typedEach("45\x08"
                                             "6\r"),
                                   "46",
                                   1},
                      // Read once, when the job is in the foreground again.
                      ContinueCase{"EraseSetWhileInTheBackgroundErasesOnceInTheForeground",
                                   {},
                                   typedEach("45") +
                                       std::vector{continuedWithErase(
                                           kCtrlH, Happening::Kind::ContinuedInTheBackground)} +
                                       typedEach("\x08"
                                                 "6\r"),
                                   "46",
                                   1},
                      ContinueCase{"EachContinueReadsThemAgain",
                                   {continuedWithErase(kCtrlH)},
                                   typedEach("45") + std::vector{continuedWithErase(0x7F)} +
                                       typedEach("\x7f"
                                                 "6\r"),
                                   "46",
                                   2},
                      ContinueCase{"ResizeReadsNothingAgain",
                                   {resizedTo(30)},
                                   typedEach("45") + std::vector{resizedTo(20)} +
                                       typedEach("\x7f"
                                                 "6\r"),
                                   "46",
                                   0}),
    [](const ::testing::TestParamInfo<ContinueCase>& info) {
      return std::string(info.param.name);
    });

// In an orphaned process group the terminal's foreground can never be had:
// nothing is drawn there any more, and no key is read.
TEST(TerminalConsoleOrphaned, DrawsNothingWhenRawModeCannotBeTaken) {
  Session session({.rawMode = RawMode::Outcome::Orphaned});
  EXPECT_EQ(session.menuKey({typed("c")}), Key::failed());
  session.console.clearScreen();
  session.console.write("Unrecognized input.\n");
  session.console.writeError("no key\n");
  EXPECT_EQ(session.terminal.everything, "");
  EXPECT_EQ(session.terminal.errors, "no key\n");
}

TEST(TerminalConsoleOrphaned, DrawsNothingOnceContinuedThere) {
  Session session(kTerminal);
  EXPECT_EQ(session.menuKey({kContinuedOrphaned, typed("c")}), Key::failed());
  EXPECT_EQ(session.terminal.foregroundWaits, 1);
  session.console.clearScreen();
  session.console.write("Unrecognized input.\n");
  session.console.writeError("no key\n");
  EXPECT_EQ(session.terminal.everything, kMenu);
}

// `2` of `1a 2`, released by the end-of-file key, starts the next entry:
// the next prompt shows it before what is typed, and the token goes on.
TEST(TerminalConsolePrompt, TokenLeftByTheLastLineStartsTheNextPromptsLine) {
  Session session(kTerminal);
  EXPECT_EQ(textOf(session.promptToken(typedEach("1a 2\x04"))), "1a");
  EXPECT_EQ(textOf(session.promptToken(typedEach("f\r"))), "2f");
  EXPECT_EQ(session.terminal.screen.text(), promptShowing("2f"));
}

struct PromptCase {
  const char* name;
  std::string typed;
  std::deque<RaiseOutcome> answers;  // the platform's answer to each raise
  std::string token;                 // the first token of the line released
  std::vector<PromptSignal> raised;
  std::size_t redraws;
  std::string entry;  // what the terminal shows below the prompt at the end
};

class TerminalConsolePromptKeys : public ::testing::TestWithParam<PromptCase> {};

TEST_P(TerminalConsolePromptKeys, ActsOnEachKeyAsTheTerminalWould) {
  const PromptCase& c = GetParam();
  Session session({.columns = 20});
  session.terminal.raiseAnswers.assign(c.answers.begin(), c.answers.end());
  EXPECT_EQ(textOf(session.promptToken(typedEach(c.typed))), c.token);
  EXPECT_EQ(session.terminal.raised, c.raised);
  // The prompt's own blanking, and one for each redraw.
  EXPECT_EQ(occurrences(session.terminal.everything, "<clear>"), 1 + c.redraws);
  std::string shown = promptShowing(c.entry);
  if (c.entry.empty()) {
    shown.pop_back();  // the screen's text ends with its last row that shows anything
  }
  EXPECT_EQ(session.terminal.screen.text(), shown);
  EXPECT_TRUE(session.terminal.raiseAnswers.empty());
}

using enum PromptSignal;
using enum RaiseOutcome;

// The platform's answer alone decides whether the line survives a signal:
// an ignored suspend drops it even when the program was continued for some
// other reason meanwhile, as a terminal would.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalConsolePromptKeys,
    ::testing::Values(
        PromptCase{"ReleasesTheLineAtItsLineFeed", "1f\r", {}, "1f", {}, 0, "1f"},
        PromptCase{"ErasesAsItDraws",
                   "1x\x7f"
                   "f\r",
                   {},
                   "1f",
                   {},
                   0,
                   "1f"},
        PromptCase{
            "EditingKeysMoveWithinTheLineAndAreNoData", "2\x1b[D\x1b[A3\r", {}, "32", {}, 0, "32"},
        PromptCase{"EndOfFileOnAnEmptyLineIsTheEnd", "\x04", {}, "<end>", {}, 0, ""},
        PromptCase{"TerminalGoneMidLineIsTheEnd", "1f", {}, "<end>", {}, 0, "1f"},
        PromptCase{"IgnoredInterruptDropsTheLine",
                   "ab\x03"
                   "cd\r",
                   {Ignored},
                   "cd",
                   {Interrupt},
                   0,
                   "ab^C\ncd"},
        PromptCase{"IgnoredQuitDropsTheLine",
                   "ab\x1c"
                   "cd\r",
                   {Ignored},
                   "cd",
                   {Quit},
                   0,
                   "ab^\\\ncd"},
        PromptCase{"IgnoredSuspendDropsTheLine",
                   "ab\x1a"
                   "cd\r",
                   {Ignored},
                   "cd",
                   {Suspend},
                   0,
                   "ab^Z\ncd"},
        PromptCase{"ContinuedAfterSuspendRedrawsAndKeepsTheLine",
                   "ab\x1a"
                   "cd\r",
                   {Continued},
                   "ab",
                   {Suspend},
                   1,
                   "abcd"},
        PromptCase{"EachSignalIsAnsweredOnItsOwn",
                   "a\x1a"
                   "b\x1a"
                   "c\r",
                   {Continued, Ignored},
                   "c",
                   {Suspend, Suspend},
                   1,
                   "ab^Z\nc"}),
    [](const ::testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

struct OtherInputCase {
  const char* name;
  TerminalSetup setup;
  std::vector<std::string> tokens;  // up to the end of input
  int rawModeGivenBack;             // once for each token read
};

class TerminalConsoleOtherInput : public ::testing::TestWithParam<OtherInputCase> {};

// Standard input that is not the terminal: a file's byte-order mark is
// understood, another terminal's bytes are taken as typed, Ctrl+Z ends a
// redirected text where the platform says so, and the terminal has its saved
// settings back while the input is waited for, unless the platform must keep
// watching it.
TEST_P(TerminalConsoleOtherInput, IsReadAsThePlatformSays) {
  const OtherInputCase& c = GetParam();
  Session session(c.setup);
  std::vector<std::string> tokens;
  for (std::optional<TokenStart> token = session.console.readToken(); token;
       token = session.console.readToken()) {
    tokens.push_back(textOf(token));
  }
  EXPECT_EQ(tokens, c.tokens);
  EXPECT_EQ(session.terminal.rawModeGivenBack, c.rawModeGivenBack);
}

const TerminalSetup kFile{.input = PortFacts::Input::Data,
                          .standardInput =
                              "\xEF\xBB\xBF"
                              "1f \x1a 2a"};
const TerminalSetup kUtf16File{.input = PortFacts::Input::Data,
                               .standardInput = std::string("\xFF\xFE"
                                                            "1\0f\0",
                                                            6)};
const TerminalSetup kOtherTerminal{.input = PortFacts::Input::OtherTerminal,
                                   .standardInput =
                                       "\xEF\xBB\xBF"
                                       "1f \x1a 2a"};
const TerminalSetup kWindowsFile{.input = PortFacts::Input::Data,
                                 .endsAtCtrlZ = true,
                                 .keepsRawModeForOtherInput = true,
                                 .standardInput =
                                     "\xEF\xBB\xBF"
                                     "1f \x1a 2a"};

INSTANTIATE_TEST_SUITE_P(
    Inputs, TerminalConsoleOtherInput,
    ::testing::Values(OtherInputCase{"FileLosesItsByteOrderMark", kFile, {"1f", "\x1a", "2a"}, 4},
                      OtherInputCase{"Utf16FileArrivesAsUtf8", kUtf16File, {"1f"}, 2},
                      OtherInputCase{"OtherTerminalKeepsBytesThatLookLikeAMark",
                                     kOtherTerminal,
                                     {"\xEF\xBB", "\x1a", "2a"},
                                     4},
                      OtherInputCase{
                          "WindowsFileEndsAtCtrlZWithRawModeKept", kWindowsFile, {"1f"}, 0}),
    [](const ::testing::TestParamInfo<OtherInputCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace cuepick
