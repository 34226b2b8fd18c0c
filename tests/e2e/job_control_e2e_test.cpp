// The terminal belongs to the foreground job: cuepick started in the
// background, continued there, stopped by any stop signal at the menu or the
// prompt and brought back, and started with signals blocked, under a
// job-control shell.

#include <sys/stat.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "e2e_support.hpp"

namespace cuepick::e2e {
namespace {

constexpr std::string_view kClearing = "\x1b[2J";

// Types `command` for the command shell.
void typeCommand(PtySession& session, std::string_view command) {
  // A line feed ends the shell's line whatever the terminal's mode: a job
  // stopped from outside may have left raw mode on.
  session.type(std::string(command) + "\n");
}

// The status of the first command that ended past `from` in the transcript.
std::optional<int> commandEnded(PtySession& session, std::size_t from) {
  constexpr std::string_view kEnded = "command ended ";
  std::size_t at = std::string::npos;
  const bool ended = session.waitUntil([&] {
    at = session.transcript().find(kEnded, from);
    return at != std::string::npos && session.transcript().find('\n', at) != std::string::npos;
  });
  if (!ended) {
    return std::nullopt;
  }
  return std::stoi(session.transcript().substr(at + kEnded.size()));
}

// The job's process waits, stopped.
::testing::AssertionResult staysStopped(PtySession& session, pid_t job) {
  if (!session.waitUntil([&] { return processState(job) == 'T'; })) {
    return ::testing::AssertionFailure() << "the job is not stopped: state " << processState(job);
  }
  session.pump();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult terminalUntouched(PtySession& session) {
  if (!sameTerminalSettings(session.terminalSettings(), session.initialTerminalSettings())) {
    return ::testing::AssertionFailure() << "the terminal's settings were changed";
  }
  return ::testing::AssertionSuccess();
}

// Nothing was drawn past `from`.
::testing::AssertionResult nothingDrawn(PtySession& session, std::size_t from) {
  const std::string_view drawn = std::string_view(session.transcript()).substr(from);
  for (const std::string_view text : {kClearing, kMenuLastLine, kPromptLine}) {
    if (drawn.find(text) != std::string_view::npos) {
      return ::testing::AssertionFailure() << "drawn from the background: " << drawn;
    }
  }
  return ::testing::AssertionSuccess();
}

// The first menu is never blanked, however the job came back: it is written
// again below what the shell wrote meanwhile (`shellText`), past `from`.
::testing::AssertionResult menuAgainBelow(PtySession& session, std::string_view shellText,
                                          std::size_t from) {
  const std::string shown = session.screen().text();
  const std::size_t shell = shown.rfind(shellText);
  if (!shown.ends_with(kMenuOnScreen) || shell == std::string::npos ||
      shell > shown.size() - kMenuOnScreen.size()) {
    return ::testing::AssertionFailure() << "the menu is not below " << shellText << ":\n" << shown;
  }
  if (session.transcript().find(kClearing, from) != std::string::npos) {
    return ::testing::AssertionFailure() << "the screen was blanked:\n" << shown;
  }
  return ::testing::AssertionSuccess();
}

// Quits with Z and a key; the foreground job that the shell waited for
// ends with status 0.
::testing::AssertionResult quitTheJob(PtySession& session) {
  if (!session.waitForRawMode()) {
    return showing(session, "wait for a key");
  }
  std::size_t from = session.transcript().size();
  session.type("z");
  if (!session.waitForOutput(kQuitText, from) || !session.waitForRawMode()) {
    return showing(session, "quit text awaiting a key");
  }
  from = session.transcript().size();
  session.type("x");
  const std::optional<int> status = commandEnded(session, from);
  if (status != 0) {
    return showing(session, "job ended with status 0");
  }
  return terminalUntouched(session);
}

struct BackgroundStartCase {
  const char* name;
  const char* shell;
  std::vector<int> blockedSignals;
  const char* beforeTheStart;  // commands run before `cuepick &`

  friend std::ostream& operator<<(std::ostream& out, const BackgroundStartCase& c) {
    return out << c.name;
  }
};

class BackgroundStartE2e : public E2eCaseTest<BackgroundStartCase> {};

// Whatever SIGTTOU's disposition, which lets a job in the background change
// the terminal's settings when it is ignored or blocked.
TEST_P(BackgroundStartE2e, WaitsStoppedWithTheTerminalUntouchedUntilBroughtToTheForeground) {
  const BackgroundStartCase& c = GetParam();
  if (cuepickEmulator()) {
    // Seen once on a loaded machine: after fg the job stopped again at once.
    GTEST_SKIP() << "qemu-user carries out a stop signal's default action with a SIGSTOP of "
                    "its own and may hand the program the shell's SIGCONT late, so the "
                    "program's own stop in the background cannot be checked under it";
  }
  PtySession& session = start(
      {.launch = Launch::InCommandShell, .blockedSignals = c.blockedSignals, .shell = c.shell});

  std::size_t from = session.transcript().size();
  // The echo of the command line shows `started"`, the output `started `.
  typeCommand(session, std::string(c.beforeTheStart) + "cuepick & echo \"job started\" $!");
  ASSERT_EQ(commandEnded(session, from), 0) << session.screen().text();
  const std::size_t started = session.transcript().find("job started ", from);
  ASSERT_NE(started, std::string::npos);
  const pid_t job = std::stoi(session.transcript().substr(started + 12));
  ASSERT_GT(job, 1) << "no job to signal";
  ASSERT_TRUE(staysStopped(session, job));
  EXPECT_TRUE(terminalUntouched(session));
  EXPECT_TRUE(nothingDrawn(session, from));

  from = session.transcript().size();
  typeCommand(session, "fg");
  ASSERT_TRUE(awaitsMenuKey(session, from));
  ASSERT_TRUE(patch(session, 'c', "1f\r"));
  ASSERT_TRUE(quitTheJob(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x1F}}));
}

INSTANTIATE_TEST_SUITE_P(
    Dispositions, BackgroundStartE2e,
    ::testing::Values(BackgroundStartCase{"sigttou_default", "/bin/sh", {}, ""},
                      BackgroundStartCase{"sigttou_ignored", "/bin/sh", {}, "trap '' TTOU; "},
                      BackgroundStartCase{
                          "sigttin_and_sigttou_ignored", "/bin/sh", {}, "trap '' TTIN TTOU; "},
                      BackgroundStartCase{"sigttou_blocked", "/bin/bash", {SIGTTOU}, ""}),
    byCaseName);

enum class Stop { CtrlZ, Sigtstp, Sigstop };
enum class Resume { Bg, SigcontFromOutside };

// Stops `job`, the foreground job, at the prompt or the menu.
void stopTheJob(PtySession& session, pid_t job, Stop stop) {
  switch (stop) {
    case Stop::CtrlZ:
      session.type("\x1a");
      break;
    case Stop::Sigtstp:
      kill(job, SIGTSTP);
      break;
    case Stop::Sigstop:
      kill(job, SIGSTOP);
      break;
  }
}

constexpr std::string_view kSigcontHeldByTheEmulator =
    "qemu-user may hold a SIGCONT sent after a SIGSTOP and hand it to the program only once "
    "its wait ends, with the next key";

struct BackgroundContinueCase {
  const char* name;
  bool atThePrompt;  // with "1" typed, or at the menu
  Stop stop;
  Resume resume;

  friend std::ostream& operator<<(std::ostream& out, const BackgroundContinueCase& c) {
    return out << c.name;
  }
};

class ContinuedInTheBackgroundE2e : public E2eCaseTest<BackgroundContinueCase> {};

TEST_P(ContinuedInTheBackgroundE2e, DrawsNothingAndTouchesNoSettingUntilBroughtToTheForeground) {
  const BackgroundContinueCase& c = GetParam();
  if (c.stop == Stop::Sigstop && cuepickEmulator()) {
    GTEST_SKIP() << kSigcontHeldByTheEmulator;
  }
  PtySession& session = start({.launch = Launch::InCommandShell});
  const std::string prompt = "\n" + std::string(kPromptLine) + "\n";

  typeCommand(session, "cuepick");
  ASSERT_TRUE(awaitsMenuKey(session));
  const pid_t job = session.foregroundJob();
  ASSERT_GT(job, 1) << "no foreground job to signal";
  if (c.atThePrompt) {
    const std::size_t from = session.transcript().size();
    session.type("c");
    ASSERT_TRUE(awaitsEntry(session, from));
    session.type("1");
    ASSERT_TRUE(session.waitUntil([&] { return session.screen().text().ends_with(prompt + "1"); }));
  }
  std::size_t from = session.transcript().size();
  stopTheJob(session, job, c.stop);
  ASSERT_TRUE(commandEnded(session, from).has_value()) << session.screen().text();
  // What the shell does when it gets the terminal back.
  session.setTerminalSettings(session.initialTerminalSettings());

  from = session.transcript().size();
  if (c.resume == Resume::Bg) {
    typeCommand(session, "bg");
    ASSERT_EQ(commandEnded(session, from), 0);
  } else {
    kill(job, SIGCONT);
  }
  ASSERT_TRUE(staysStopped(session, job));
  EXPECT_TRUE(terminalUntouched(session));
  EXPECT_TRUE(nothingDrawn(session, from));

  from = session.transcript().size();
  typeCommand(session, "fg");
  ASSERT_TRUE(session.waitForRawMode());
  if (c.atThePrompt) {
    ASSERT_TRUE(session.waitForOutput(kPromptLine, from));
    ASSERT_TRUE(session.waitUntil([&] { return session.screen().text() == prompt + "1"; }))
        << session.screen().text();
    session.type("f\r");
    ASSERT_TRUE(awaitsMenuKey(session, from));
  } else {
    ASSERT_TRUE(awaitsMenuKey(session, from));
    EXPECT_TRUE(menuAgainBelow(session, "fg", from));
    ASSERT_TRUE(patch(session, 'c', "1f\r"));
  }
  ASSERT_TRUE(quitTheJob(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x1F}}));
}

INSTANTIATE_TEST_SUITE_P(
    Stops, ContinuedInTheBackgroundE2e,
    ::testing::Values(
        BackgroundContinueCase{"ctrl_z_at_the_prompt_then_bg", true, Stop::CtrlZ, Resume::Bg},
        BackgroundContinueCase{"sigtstp_at_the_prompt_then_sigcont", true, Stop::Sigtstp,
                               Resume::SigcontFromOutside},
        BackgroundContinueCase{"sigstop_at_the_prompt_then_bg", true, Stop::Sigstop, Resume::Bg},
        BackgroundContinueCase{"sigtstp_at_the_menu_then_bg", false, Stop::Sigtstp, Resume::Bg},
        BackgroundContinueCase{"sigstop_at_the_menu_then_sigcont", false, Stop::Sigstop,
                               Resume::SigcontFromOutside}),
    byCaseName);

struct ForegroundStartCase {
  const char* name;
  const char* command;   // prints "keep", then starts cuepick
  bool inTheBackground;  // brought to the foreground with fg

  friend std::ostream& operator<<(std::ostream& out, const ForegroundStartCase& c) {
    return out << c.name;
  }
};

class FirstMenuE2e : public E2eCaseTest<ForegroundStartCase> {};

// The first menu follows what the shell showed before it, however the job
// reached the foreground: the screen is first blanked when a slot is chosen.
TEST_P(FirstMenuE2e, IsWrittenBelowTheShellsLinesWithoutABlanking) {
  const ForegroundStartCase& c = GetParam();
  PtySession& session = start({.launch = Launch::InCommandShell});
  std::size_t from = session.transcript().size();
  typeCommand(session, c.command);
  if (c.inTheBackground) {
    ASSERT_EQ(commandEnded(session, from), 0) << session.screen().text();
    const std::size_t started = session.transcript().find("job started ", from);
    ASSERT_NE(started, std::string::npos);
    ASSERT_TRUE(staysStopped(session, std::stoi(session.transcript().substr(started + 12))));
    typeCommand(session, "fg");
  }
  ASSERT_TRUE(awaitsMenuKey(session, from));
  const std::string shown = session.screen().text();
  const std::size_t keep = shown.find("\nkeep\n");
  ASSERT_NE(keep, std::string::npos) << shown;
  EXPECT_LT(keep, shown.find(kMenuOnScreen)) << shown;
  EXPECT_EQ(session.transcript().find(kClearing, from), std::string::npos) << shown;
  ASSERT_TRUE(patch(session, 'c', "1f\r"));
  ASSERT_TRUE(quitTheJob(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x1F}}));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, FirstMenuE2e,
    ::testing::Values(ForegroundStartCase{"in_the_foreground", "echo keep; cuepick", false},
                      ForegroundStartCase{"in_the_background_then_fg",
                                          "echo keep; cuepick & echo \"job started\" $!", true}),
    byCaseName);

struct SettingsChangeCase {
  const char* name;
  Stop stop;  // at the prompt

  friend std::ostream& operator<<(std::ostream& out, const SettingsChangeCase& c) {
    return out << c.name;
  }
};

class SettingsChangedWhileStoppedE2e : public E2eCaseTest<SettingsChangeCase> {};

// `stty erase ^H; fg`: the new erase character edits the entry, and the
// settings the user chose are the ones the terminal has at the end.
TEST_P(SettingsChangedWhileStoppedE2e, AreTheOnesTheProgramEditsWithAndGivesBack) {
  const SettingsChangeCase& c = GetParam();
  if (c.stop == Stop::Sigstop && cuepickEmulator()) {
    GTEST_SKIP() << kSigcontHeldByTheEmulator;
  }
  PtySession& session = start({.launch = Launch::InCommandShell});
  typeCommand(session, "cuepick");
  ASSERT_TRUE(awaitsMenuKey(session));
  const pid_t job = session.foregroundJob();
  ASSERT_GT(job, 1) << "no foreground job to signal";
  std::size_t from = session.transcript().size();
  session.type("c");
  ASSERT_TRUE(awaitsEntry(session, from));
  from = session.transcript().size();
  stopTheJob(session, job, c.stop);
  ASSERT_EQ(commandEnded(session, from), 128 + (c.stop == Stop::Sigstop ? SIGSTOP : SIGTSTP))
      << session.screen().text();
  // What the shell does when it gets the terminal back.
  session.setTerminalSettings(session.initialTerminalSettings());

  from = session.transcript().size();
  typeCommand(session, "stty erase '^H'; fg");
  ASSERT_TRUE(session.waitForRawMode());
  ASSERT_TRUE(session.waitForOutput(kPromptLine, from));
  session.type("45\b6\r");
  ASSERT_TRUE(awaitsMenuKey(session, from));
  from = session.transcript().size();
  session.type("z");
  ASSERT_TRUE(session.waitForOutput(kQuitText, from));
  ASSERT_TRUE(session.waitForRawMode());
  from = session.transcript().size();
  session.type("x");
  ASSERT_EQ(commandEnded(session, from), 0) << session.screen().text();
  termios chosen = session.initialTerminalSettings();
  chosen.c_cc[VERASE] = '\b';
  EXPECT_TRUE(sameTerminalSettings(session.terminalSettings(), chosen));
  EXPECT_TRUE(romHolds({{kSlotC, 0x46}}));
}

INSTANTIATE_TEST_SUITE_P(Stops, SettingsChangedWhileStoppedE2e,
                         ::testing::Values(SettingsChangeCase{"ctrl_z", Stop::CtrlZ},
                                           SettingsChangeCase{"sigtstp", Stop::Sigtstp},
                                           SettingsChangeCase{"sigstop", Stop::Sigstop}),
                         byCaseName);

// With standard output in a file the terminal shows the entry alone; after
// a stop the shell's lines are below it, and the entry is drawn again below
// them rather than over them.
class OutputElsewhereStopE2e : public E2eTest {};

TEST_F(OutputElsewhereStopE2e, TheEntryComesBackBelowTheShellsLines) {
  PtySession& session = start({.launch = Launch::InCommandShell});
  session.resize(24, 20);
  const std::string output = folder().path("output.txt");
  // Three rows at 20 columns.
  const std::string entry = "1f" + std::string(48, '0');
  typeCommand(session, "cuepick > " + output);
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(output, kMenuLastLine, 1); }));
  ASSERT_TRUE(session.waitForRawMode());
  const pid_t job = session.foregroundJob();
  ASSERT_GT(job, 1) << "no foreground job to signal";
  session.type("c");
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(output, kPromptLine, 1); }));
  session.type(entry);
  const std::string entryRows =
      entry.substr(0, 20) + "\n" + entry.substr(20, 20) + "\n" + entry.substr(40);
  ASSERT_TRUE(session.waitUntil([&] { return session.screen().text().ends_with(entryRows); }));
  std::size_t from = session.transcript().size();
  kill(job, SIGTSTP);
  ASSERT_EQ(commandEnded(session, from), 128 + SIGTSTP) << session.screen().text();
  from = session.transcript().size();
  typeCommand(session, "fg");
  ASSERT_TRUE(session.waitForRawMode());
  ASSERT_TRUE(session.waitForOutput(entry.substr(40), from));
  session.pump(100ms);
  // The shell's rows as it wrote them: its notice after the entry, the
  // echo of fg and its own echo of the job's command, which ends with the
  // file's name.
  const std::string shown = session.screen().text();
  EXPECT_NE(shown.find(entryRows + "command en\nded 148\nfg\n"), std::string::npos) << shown;
  EXPECT_TRUE(shown.ends_with("output.txt\n" + entryRows)) << shown;

  session.type("\r");
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(output, kMenuLastLine, 2); }));
  ASSERT_TRUE(session.waitForRawMode());
  session.type("z");
  ASSERT_TRUE(session.waitUntil([&] { return fileHolds(output, kQuitText, 1); }));
  ASSERT_TRUE(session.waitForRawMode());
  from = session.transcript().size();
  session.type("x");
  EXPECT_EQ(commandEnded(session, from), 0);
  EXPECT_TRUE(romHolds({{kSlotC, 0x1F}}));
}

struct OrphanedStartCase {
  const char* name;
  bool withRomImage;  // false: no argument, the usage text

  friend std::ostream& operator<<(std::ostream& out, const OrphanedStartCase& c) {
    return out << c.name;
  }
};

class OrphanedBackgroundE2e : public E2eCaseTest<OrphanedStartCase> {};

// Started in the background of a subshell that has ended, as
// `( cuepick rom.smc & )` does it: its process group is orphaned, no job
// control can bring it to the foreground, and the system drops the stop
// that would wait for it. It draws nothing, whatever screen it was to show,
// and ends with status 1 and its message on standard error.
TEST_P(OrphanedBackgroundE2e, DrawsNothingAndEndsWithStatus1) {
  PtySession& session = start({.launch = Launch::InCommandShell});
  const std::string go = folder().path("go");
  const std::string status = folder().path("status");
  const std::string error = folder().path("error");
  ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
  // The shell's $0 is the program, or its emulator with the program as $1;
  // the ROM image follows.
  const std::string program = cuepickEmulator() ? "\"$0\" \"$1\"" : "\"$0\"";
  const std::string command = GetParam().withRomImage ? "\"$0\" \"$@\"" : program;

  std::size_t from = session.transcript().size();
  // The program starts once the subshell that started it has ended and the
  // shell has the terminal back.
  typeCommand(session, "( (read line < " + go + "; " + command + " 2>" + error + "; echo $? > " +
                           status + ") & ); echo > " + go);
  ASSERT_EQ(commandEnded(session, from), 0) << session.screen().text();
  from = session.transcript().size();
  ASSERT_TRUE(session.waitUntil([&] { return readFile(status).ends_with("\n"); }))
      << session.screen().text();
  EXPECT_EQ(readFile(status), "1\n");
  EXPECT_EQ(readFile(error), "cuepick: no key can be read from the terminal.\n");
  session.pump();
  EXPECT_EQ(session.transcript().substr(from), "") << "written from the orphaned background";
  EXPECT_TRUE(terminalUntouched(session));
  EXPECT_TRUE(romHolds());
}

INSTANTIATE_TEST_SUITE_P(Screens, OrphanedBackgroundE2e,
                         ::testing::Values(OrphanedStartCase{"at_the_menu", true},
                                           OrphanedStartCase{"at_the_usage_text", false}),
                         byCaseName);

// Every signal cuepick acts on, blocked by the parent (bash hands its mask
// on to its jobs).
const std::vector<int> kBlockedAtStart{SIGINT,  SIGQUIT, SIGTERM, SIGTSTP,
                                       SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH};

class BlockedSignalsE2e : public E2eTest {
 protected:
  PtySession& startInBash() {
    PtySession& session = start({.launch = Launch::InCommandShell,
                                 .blockedSignals = kBlockedAtStart,
                                 .shell = "/bin/bash"});
    typeCommand(session, "cuepick");
    return session;
  }
};

TEST_F(BlockedSignalsE2e, CtrlZAtThePromptThenFgShowsTheEntryAgainAndKeepsIt) {
  PtySession& session = startInBash();
  const std::string prompt = "\n" + std::string(kPromptLine) + "\n";
  ASSERT_TRUE(awaitsMenuKey(session));
  std::size_t from = session.transcript().size();
  session.type("c");
  ASSERT_TRUE(awaitsEntry(session, from));
  from = session.transcript().size();
  session.type("1\x1a");
  ASSERT_EQ(commandEnded(session, from), 128 + SIGTSTP) << session.screen().text();
  EXPECT_TRUE(terminalUntouched(session));

  from = session.transcript().size();
  typeCommand(session, "fg");
  ASSERT_TRUE(session.waitForRawMode());
  ASSERT_TRUE(session.waitForOutput(kPromptLine, from));
  ASSERT_TRUE(session.waitUntil([&] { return session.screen().text() == prompt + "1"; }))
      << session.screen().text();
  session.type("f\r");
  ASSERT_TRUE(awaitsMenuKey(session, from));
  ASSERT_TRUE(quitTheJob(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x1F}}));
}

TEST_F(BlockedSignalsE2e, SigstopAtTheMenuThenFgTakesRawModeBack) {
  if (cuepickEmulator()) {
    GTEST_SKIP() << "qemu-user may hold a SIGCONT sent after a SIGSTOP and hand it to the "
                    "program only once its wait ends, with the next key";
  }
  PtySession& session = startInBash();
  ASSERT_TRUE(awaitsMenuKey(session));
  std::size_t from = session.transcript().size();
  session.signalForegroundJob(SIGSTOP);
  ASSERT_EQ(commandEnded(session, from), 128 + SIGSTOP);
  session.setTerminalSettings(session.initialTerminalSettings());

  from = session.transcript().size();
  typeCommand(session, "fg");
  ASSERT_TRUE(awaitsMenuKey(session, from));
  EXPECT_TRUE(menuAgainBelow(session, "fg", from));
  ASSERT_TRUE(patch(session, 'c', "1f\r"));
  ASSERT_TRUE(quitTheJob(session));
  EXPECT_TRUE(romHolds({{kSlotC, 0x1F}}));
}

// Started straight on the terminal: bash ends itself when its job ends by
// SIGINT.
TEST_F(BlockedSignalsE2e, CtrlCAtThePromptEndsTheProgram) {
  ASSERT_TRUE(startAtTheMenu({.blockedSignals = kBlockedAtStart}));
  PtySession& session = cuepick();
  const std::size_t from = session.transcript().size();
  session.type("c");
  ASSERT_TRUE(awaitsEntry(session, from));
  session.type("1\x03");
  const std::optional<ExitStatus> status = session.waitForExit();
  ASSERT_TRUE(status) << "the program still runs";
  EXPECT_FALSE(status->exited);
  EXPECT_EQ(status->signal, SIGINT);
  EXPECT_TRUE(terminalUntouched(session));
  EXPECT_TRUE(romHolds());
}

TEST(BackgroundJobE2e, StopsBeforeItUsesTheTerminalAndSigtermThenSigcontEndsIt) {
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  PtySession session({.arguments = {rom}, .launch = Launch::AsBackgroundJob});

  ASSERT_TRUE(session.waitForText("job started ")) << session.screen().text();
  // Stopped as a read from the background is, by SIGTTIN (128 + 21), before
  // anything was drawn or changed.
  ASSERT_TRUE(session.waitForText("job stopped 149")) << session.screen().text();
  EXPECT_FALSE(session.screen().contains(kMenuLastLine));
  EXPECT_TRUE(sameTerminalSettings(session.terminalSettings(), session.initialTerminalSettings()));

  const std::size_t started = session.transcript().find("job started ");
  const pid_t job = std::stoi(session.transcript().substr(started + 12));
  ASSERT_GT(job, 1) << "no job to signal";
  // As `kill %1` does it. The shell, waiting for a line, leaves the ended
  // job unreaped.
  ASSERT_EQ(kill(job, SIGTERM), 0);
  ASSERT_EQ(kill(job, SIGCONT), 0);
  std::optional<ExitStatus> ended;
  ASSERT_TRUE(session.waitUntil([&] { return (ended = endedProcessStatus(job)).has_value(); }))
      << "state " << processState(job);
  EXPECT_FALSE(ended->exited);
  EXPECT_EQ(ended->signal, SIGTERM);
  session.type("\r");
  EXPECT_TRUE(sameTerminalSettings(session.terminalSettings(), session.initialTerminalSettings()));
  EXPECT_TRUE(sameBytes(readFile(rom), romContents()));
}

// Empty where the build has no such library.
constexpr std::string_view kLateWaitsLibrary = CUEPICK_LATE_WAITS_LIBRARY;

// How soon the program reaches its waits on the terminal: at once, or so late
// that a stop or continue comes between its last look for one and its wait.
enum class Pace { OnTime, Late };

struct StopCase {
  const char* name;
  bool atThePrompt;  // with "1" typed, or at the menu
  Pace pace = Pace::OnTime;
};

// A case's pace given to its program, the late one by a preloaded library;
// skipped where that cannot reach the program.
template <typename Case>
class PacedE2e : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (this->GetParam().pace == Pace::OnTime) {
      return;
    }
    if (const auto reason = preloadUnavailable("the late waits library", kLateWaitsLibrary)) {
      GTEST_SKIP() << *reason;
    }
    preload_.emplace_back(kLateWaitsLibrary);
  }

  const ScratchFolder folder_;
  const std::string rom_ = folder_.create("rom.smc", romContents());
  std::vector<std::string> preload_;
};

class StopFromOutsideE2e : public PacedE2e<StopCase> {};

// SIGSTOP cannot be caught; the settings reset meanwhile stand for the shell.
TEST_P(StopFromOutsideE2e, ContinuedTakesRawModeBackAndDrawsTheScreenAgain) {
  if (cuepickEmulator()) {
    GTEST_SKIP() << "qemu-user may hold a SIGCONT sent from outside after a SIGSTOP and "
                    "hand it to the program only once its wait ends, with the next key";
  }
  PtySession session({.arguments = {rom_}, .preloadLibraries = preload_});
  const std::string prompt = "\n" + std::string(kPromptLine) + "\n";

  ASSERT_TRUE(awaitsMenuKey(session));
  if (GetParam().atThePrompt) {
    const std::size_t from = session.transcript().size();
    session.type("c");
    ASSERT_TRUE(awaitsEntry(session, from));
    session.type("1");
    ASSERT_TRUE(session.waitUntil([&] { return session.screen().text() == prompt + "1"; }));
  }
  session.sendSignal(SIGSTOP);
  ASSERT_TRUE(session.waitUntil([&] { return processState(session.pid()) == 'T'; }));
  session.setTerminalSettings(session.initialTerminalSettings());
  session.screen().feed("$ fg\r\n");
  const std::size_t continued = session.transcript().size();
  session.sendSignal(SIGCONT);

  ASSERT_TRUE(session.waitForRawMode());
  if (GetParam().atThePrompt) {
    ASSERT_TRUE(session.waitForOutput(kPromptLine, continued));
    ASSERT_TRUE(session.waitUntil([&] { return session.screen().text() == prompt + "1"; }))
        << session.screen().text();
    session.type("f\r");
    ASSERT_TRUE(awaitsMenuKey(session, continued));
  } else {
    ASSERT_TRUE(awaitsMenuKey(session, continued));
    EXPECT_TRUE(menuAgainBelow(session, "$ fg", continued));
    ASSERT_TRUE(patch(session, 'c', "1f\r"));
  }
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(sameBytes(readFile(rom_), withByte(romContents(), kSlotC, 0x1F)));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, StopFromOutsideE2e,
    ::testing::Values(StopCase{"at_the_menu", false}, StopCase{"at_the_prompt", true},
                      StopCase{"at_the_menu_reached_late", false, Pace::Late},
                      StopCase{"at_the_prompt_reached_late", true, Pace::Late}),
    byCaseName);

struct PaceCase {
  const char* name;
  Pace pace;
  int stopSignal = SIGTSTP;
};

class StopAtTheMenuE2e : public PacedE2e<PaceCase> {};

TEST_P(StopAtTheMenuE2e, StoppedWhileAKeyIsAwaitedHandsTheShellItsTerminalBack) {
  PtySession session(
      {.arguments = {rom_}, .launch = Launch::AsShellJob, .preloadLibraries = preload_});

  ASSERT_TRUE(awaitsMenuKey(session));
  session.signalForegroundJob(GetParam().stopSignal);
  ASSERT_TRUE(session.waitForText("job stopped " + std::to_string(128 + GetParam().stopSignal)))
      << session.screen().text();
  EXPECT_TRUE(sameTerminalSettings(session.terminalSettings(), session.initialTerminalSettings()));

  // Brought back with fg, it draws the menu again and waits for a key,
  // without echo.
  const std::size_t continued = session.transcript().size();
  session.type("\r");
  ASSERT_TRUE(awaitsMenuKey(session, continued));
  EXPECT_TRUE(menuAgainBelow(session, "job stopped", continued));
  ASSERT_TRUE(session.type("z"));
  ASSERT_TRUE(session.waitForText(kQuitText));
  ASSERT_TRUE(session.waitForRawMode());
  ASSERT_TRUE(session.type("x"));
  EXPECT_TRUE(session.waitForText("job ended 0"));
  EXPECT_TRUE(sameBytes(readFile(rom_), romContents()));
}

INSTANTIATE_TEST_SUITE_P(Paces, StopAtTheMenuE2e,
                         ::testing::Values(PaceCase{"on_time", Pace::OnTime},
                                           PaceCase{"reached_late", Pace::Late}),
                         byCaseName);

// The stops job control sends a program that reads or changes its terminal
// from the background, sent with kill at the menu.
INSTANTIATE_TEST_SUITE_P(TerminalStops, StopAtTheMenuE2e,
                         ::testing::Values(PaceCase{"sigttin", Pace::OnTime, SIGTTIN},
                                           PaceCase{"sigttou", Pace::OnTime, SIGTTOU}),
                         byCaseName);

TEST(StopE2e, CtrlZAtThePromptThenFgShowsThePromptWithTheEntryAgain) {
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  PtySession session({.arguments = {rom}, .launch = Launch::AsShellJob});
  const std::string prompt = "\n" + std::string(kPromptLine) + "\n";

  ASSERT_TRUE(awaitsMenuKey(session));
  const std::size_t from = session.transcript().size();
  session.type("c");
  ASSERT_TRUE(awaitsEntry(session, from));
  session.type("1\x1a");
  ASSERT_TRUE(session.waitForText("job stopped 148")) << session.screen().text();
  EXPECT_TRUE(sameTerminalSettings(session.terminalSettings(), session.initialTerminalSettings()));

  const std::size_t continued = session.transcript().size();
  session.type("\r");  // the shell's line: it brings the job back with fg
  ASSERT_TRUE(session.waitForRawMode());
  ASSERT_TRUE(session.waitForOutput(kPromptLine, continued));
  ASSERT_TRUE(session.waitUntil([&] { return session.screen().text() == prompt + "1"; }))
      << session.screen().text();
  session.type("f\r");
  ASSERT_TRUE(awaitsMenuKey(session, continued));
  session.type("z");
  ASSERT_TRUE(session.waitForText(kQuitText));
  ASSERT_TRUE(session.waitForRawMode());
  session.type("x");
  EXPECT_TRUE(session.waitForText("job ended 0"));
  EXPECT_TRUE(sameBytes(readFile(rom), withByte(romContents(), kSlotC, 0x1F)));
}

}  // namespace
}  // namespace cuepick::e2e
