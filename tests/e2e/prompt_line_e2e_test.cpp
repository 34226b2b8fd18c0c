// The prompt's line shows what the entry becomes: the editing keys, key
// sequences, pasted text, characters of two columns or none, a narrow
// terminal, text the end-of-file key released; and what a paste or a
// mouse click does at the menu.

#include <functional>
#include <optional>
#include <string>

#include "e2e_support.hpp"

namespace cuepick::e2e {
namespace {

const auto kUsualTerminal = [](termios&) {};

// `text` as a terminal `columns` wide shows it from its left edge.
std::string wrapped(std::string_view text, int columns) {
  std::string rows;
  for (std::size_t at = 0; at < text.size(); at += static_cast<std::size_t>(columns)) {
    rows += (at > 0 ? "\n" : "") + std::string(text.substr(at, static_cast<std::size_t>(columns)));
  }
  return rows;
}

struct PromptLineCase {
  const char* name;
  const char* typed;  // at C's prompt, before Enter
  std::string shown;  // the entry's rows then, non-ASCII columns as '?'
  std::uint8_t music;
  int columns = 80;
  std::function<void(termios&)> terminalSetup = kUsualTerminal;

  friend std::ostream& operator<<(std::ostream& out, const PromptLineCase& c) {
    return out << c.name;
  }
};

class PromptLineE2e : public E2eCaseTest<PromptLineCase> {};

TEST_P(PromptLineE2e, ScreenShowsWhatTheEntryBecomes) {
  const PromptLineCase& c = GetParam();
  ASSERT_TRUE(startAtTheMenu({.terminalSetup = c.terminalSetup}));
  PtySession& session = cuepick();
  if (c.columns != 80) {
    const std::size_t from = session.transcript().size();
    session.resize(24, c.columns);
    ASSERT_TRUE(awaitsMenuKey(session, from));
  }
  std::size_t from = session.transcript().size();
  session.type("c");
  ASSERT_TRUE(awaitsEntry(session, from));
  session.type(c.typed);
  const std::string screen = "\n" + wrapped(kPromptLine, c.columns) + "\n" + c.shown;
  ASSERT_TRUE(session.waitUntil([&] { return session.screen().text() == screen; }))
      << session.screen().text();

  from = session.transcript().size();
  session.type("\r");
  ASSERT_TRUE(awaitsMenuKey(session, from));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{kSlotC, c.music}}));
}

const auto kWithoutEchoctl = [](termios& t) { t.c_lflag &= ~tcflag_t{ECHOCTL}; };
const auto kUtf8 = [](termios& t) { t.c_iflag |= IUTF8; };

INSTANTIATE_TEST_SUITE_P(
    Keys, PromptLineE2e,
    ::testing::Values(
        // Without echoctl too the line shows a control character as ^A,
        // and the erase takes it, not the 1 before it.
        PromptLineCase{"control_character_shown_without_echoctl",
                       "1\x01"
                       "f",
                       "1^Af", 0x11, 80, kWithoutEchoctl},
        PromptLineCase{"erase_of_a_control_character_without_echoctl",
                       "1\x01\x7f"
                       "f",
                       "1f", 0x1F, 80, kWithoutEchoctl},
        PromptLineCase{"erase_of_del_typed_as_a_character_without_echoctl", "1\x16\x7f\bf", "1f",
                       0x1F, 80,
                       [](termios& t) {
                         t.c_lflag &= ~tcflag_t{ECHOCTL};
                         t.c_cc[VERASE] = '\b';
                       }},
        PromptLineCase{"left_arrow_moves_within_the_entry",
                       "2\x1b[D"
                       "3",
                       "32", 0x32},
        PromptLineCase{"home_delete_and_end",
                       "12\x1b[H\x1b[3~\x1b[F"
                       "f",
                       "2f", 0x2F},
        PromptLineCase{"function_key_is_ignored",
                       "1\x1bOP"
                       "f",
                       "1f", 0x1F},
        PromptLineCase{"bracketed_paste", "\x1b[200~2e\x1b[201~", "2e", 0x2E},
        PromptLineCase{"mouse_click_is_ignored", "4\x1b[M !!\x1b[M#!!d", "4d", 0x4D},
        PromptLineCase{"wide_character_erased_with_both_columns",
                       "1\xe4\xb8\xad\x7f"
                       "f",
                       "1f", 0x1F, 80, kUtf8},
        PromptLineCase{"combining_mark_erased_with_its_character",
                       "e\xcc\x81\x7f"
                       "0",
                       "0", 0x00, 80, kUtf8},
        // At the right edge the cursor stays on the last column until the
        // next character: the erase takes the character typed last. The
        // screen is libvterm's, which holds the cursor there as xterm does;
        // tmux holds it one column past, and the erase, going back to the
        // row's start with a CR first, shows the same there.
        PromptLineCase{"erase_after_the_last_column", "0123456789abcdef0123\x7f",
                       "0123456789abcdef012", 0x01, 20},
        PromptLineCase{"kill_of_an_entry_on_two_rows",
                       "0123456789abcdef012345678\x15"
                       "4d",
                       "4d", 0x4D, 20}),
    byCaseName);

class PushedOutTextE2e : public E2eTest {};

// The end-of-file key releases the line without ending it; what it pushed
// out stays the start of the entry on the screen.
TEST_F(PushedOutTextE2e, StaysShownWhenTheScreenIsDrawnAgain) {
  PtySession& session = start({.launch = Launch::InCommandShell});
  session.type("cuepick\n");
  ASSERT_TRUE(awaitsMenuKey(session));
  const std::string prompt = "\n" + std::string(kPromptLine) + "\n";
  std::size_t from = session.transcript().size();
  session.type("c");
  ASSERT_TRUE(awaitsEntry(session, from));
  session.type("12\x04");
  ASSERT_TRUE(session.waitUntil([&] { return session.screen().text() == prompt + "12"; }));
  from = session.transcript().size();
  session.type("\x1a");
  ASSERT_TRUE(session.waitForOutput("command ended 148", from)) << session.screen().text();

  from = session.transcript().size();
  session.type("fg\n");
  ASSERT_TRUE(session.waitForRawMode());
  ASSERT_TRUE(session.waitForOutput(kPromptLine, from));
  session.type("3f");
  ASSERT_TRUE(session.waitUntil([&] { return session.screen().text() == prompt + "123f"; }))
      << session.screen().text();
  from = session.transcript().size();
  session.type("\r");
  ASSERT_TRUE(awaitsMenuKey(session, from));
  session.type("z");
  ASSERT_TRUE(session.waitForText(kQuitText));
  ASSERT_TRUE(session.waitForRawMode());
  from = session.transcript().size();
  session.type("x");
  ASSERT_TRUE(session.waitForOutput("command ended 0", from));
  EXPECT_TRUE(romHolds({{kSlotC, 0x12}}));
}

// `1a 2` released by the end-of-file key: C takes 1a, and the 2 left over starts A's entry.
TEST_F(PushedOutTextE2e, LeftOverBytesStartTheNextPromptsLine) {
  ASSERT_TRUE(startAtTheMenu());
  PtySession& session = cuepick();
  const std::string prompt = "\n" + std::string(kPromptLine) + "\n";
  std::size_t from = session.transcript().size();
  session.type("c");
  ASSERT_TRUE(awaitsEntry(session, from));
  from = session.transcript().size();
  session.type("1a 2\x04");
  ASSERT_TRUE(awaitsMenuKey(session, from));
  from = session.transcript().size();
  session.type("a");
  ASSERT_TRUE(awaitsEntry(session, from));
  ASSERT_TRUE(session.waitUntil([&] { return session.screen().text() == prompt + "2"; }))
      << session.screen().text();
  session.type("f");
  ASSERT_TRUE(session.waitUntil([&] { return session.screen().text() == prompt + "2f"; }))
      << session.screen().text();
  from = session.transcript().size();
  session.type("\r");
  ASSERT_TRUE(awaitsMenuKey(session, from));
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x1A}, {kSlotA, 0x2F}}));
}

struct MenuInputCase {
  const char* name;
  const char* typed;
  std::size_t complaints;  // "Unrecognized input." shown
  std::optional<std::uint8_t> musicAtC;

  friend std::ostream& operator<<(std::ostream& out, const MenuInputCase& c) {
    return out << c.name;
  }
};

class MenuInputE2e : public E2eCaseTest<MenuInputCase> {};

TEST_P(MenuInputE2e, PastesAndClicksAreNoStrayKeys) {
  const MenuInputCase& c = GetParam();
  ASSERT_TRUE(startAtTheMenu());
  PtySession& session = cuepick();
  const std::size_t from = session.transcript().size();
  // The complaint about the last key shows once all before it was taken.
  session.type(std::string(c.typed) + "?");
  std::size_t complaints = 0;
  ASSERT_TRUE(session.waitUntil([&] {
    complaints = occurrences(session.transcript(), kUnrecognized, from);
    return complaints > c.complaints && session.transcript().ends_with("Z) QUIT PROGRAM\r\n\r\n");
  })) << session.screen().text();
  EXPECT_EQ(complaints, c.complaints + 1);
  ASSERT_TRUE(quitWithZ(session));
  if (c.musicAtC) {
    EXPECT_TRUE(romHolds({{kSlotC, *c.musicAtC}}));
  } else {
    EXPECT_TRUE(romHolds());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, MenuInputE2e,
    ::testing::Values(MenuInputCase{"pasted_letter_and_entry", "\x1b[200~c1f\r\x1b[201~", 0, 0x1F},
                      // A press and a release at column 33 (the coordinate byte
                      // is 'A').
                      MenuInputCase{"x10_mouse_click", "\x1b[M A!\x1b[M#A!", 2, std::nullopt},
                      MenuInputCase{"sgr_mouse_click", "\x1b[<0;33;1M\x1b[<0;33;1m", 2,
                                    std::nullopt}),
    byCaseName);

}  // namespace
}  // namespace cuepick::e2e
