// The signals that end a process: whichever ends the program while it awaits
// a key, the terminal is left as it was and the ROM image keeps its bytes;
// one the caller ignored stays ignored.

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "e2e_support.hpp"

namespace cuepick::e2e {
namespace {

struct SignalCase {
  const char* name;
  int number;

  friend std::ostream& operator<<(std::ostream& out, const SignalCase& c) { return out << c.name; }
};

class SignalE2e : public ::testing::TestWithParam<SignalCase> {};

// Every signal that ends a process by default and can be caught.
TEST_P(SignalE2e, WhileAKeyIsAwaitedLeavesTheTerminalAsItWasAndEndsBySignal) {
  const int signalNumber = GetParam().number;
#ifdef SIGRTMIN
  if (signalNumber >= SIGRTMIN && signalNumber < SIGRTMAX && cuepickEmulator()) {
    GTEST_SKIP() << "qemu-user keeps the first real-time signals of the host for itself: "
                    "they never reach the emulated program's handler";
  }
#endif
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  PtySession session({.arguments = {rom}});

  ASSERT_TRUE(awaitsMenuKey(session));
  session.sendSignal(signalNumber);
  const std::optional<ExitStatus> status = session.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->exited);
  EXPECT_EQ(status->signal, signalNumber);
  EXPECT_TRUE(sameTerminalSettings(session.terminalSettings(), session.initialTerminalSettings()));
  EXPECT_TRUE(sameBytes(readFile(rom), romContents()));
}

std::vector<SignalCase> endingSignals() {
  std::vector<SignalCase> signals{
      {"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},
      {"SIGQUIT", SIGQUIT},     {"SIGILL", SIGILL},
      {"SIGTRAP", SIGTRAP},     {"SIGABRT", SIGABRT},
      {"SIGBUS", SIGBUS},       {"SIGFPE", SIGFPE},
      {"SIGUSR1", SIGUSR1},     {"SIGSEGV", SIGSEGV},
      {"SIGUSR2", SIGUSR2},     {"SIGPIPE", SIGPIPE},
      {"SIGALRM", SIGALRM},     {"SIGTERM", SIGTERM},
      {"SIGXCPU", SIGXCPU},     {"SIGVTALRM", SIGVTALRM},
      {"SIGPROF", SIGPROF},     {"SIGSYS", SIGSYS},
#ifdef SIGSTKFLT
      {"SIGSTKFLT", SIGSTKFLT},
#endif
#ifdef SIGPOLL
      {"SIGIO", SIGPOLL},
#endif
#ifdef SIGPWR
      {"SIGPWR", SIGPWR},
#endif
#ifdef SIGRTMIN
      {"SIGRTMIN", SIGRTMIN},   {"SIGRTMIN_plus_1", SIGRTMIN + 1},
      {"SIGRTMAX", SIGRTMAX},
#endif
  };
  return signals;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalE2e, ::testing::ValuesIn(endingSignals()), byCaseName);

// Signals the caller had ignored when starting the program stay ignored.
TEST(SignalE2e, IgnoredByTheCallerStayIgnored) {
  const std::vector<int> ignored{SIGUSR1, SIGALRM, SIGPIPE, SIGTERM, SIGVTALRM};
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  PtySession session({.arguments = {rom}, .ignoredSignals = ignored});

  ASSERT_TRUE(awaitsMenuKey(session));
  for (const int signalNumber : ignored) {
    session.sendSignal(signalNumber);
  }
  ASSERT_TRUE(pressKey(session, "?"));
  EXPECT_TRUE(quitWithZ(session));
}

}  // namespace
}  // namespace cuepick::e2e
