#include "console/posix/signals.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace cuepick {
namespace {

struct SuspendCase {
  const char* name;
  bool suspendIgnored;
  bool continuedBefore;  // an unrelated SIGCONT came before the suspend
  RaiseOutcome expected;
};

class RaiseToForegroundJob : public ::testing::TestWithParam<SuspendCase> {};

// In a child that leads a process group of its own, so that the signal sent
// to its job reaches nothing else; a stop there is continued from here.
TEST_P(RaiseToForegroundJob, AnswersWhetherTheSuspendStoppedTheProgram) {
  const SuspendCase& c = GetParam();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);
    if (c.suspendIgnored) {
      static_cast<void>(signal(SIGTSTP, SIG_IGN));
    }
    installSignalHandlers();
    if (c.continuedBefore) {
      static_cast<void>(raise(SIGCONT));
    }
    _exit(raiseToForegroundJob(SIGTSTP) == c.expected ? 0 : 1);
  }
  int status = 0;
  for (;;) {
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    if (!WIFSTOPPED(status)) {
      break;
    }
    kill(child, SIGCONT);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RaiseToForegroundJob,
    ::testing::Values(SuspendCase{"StoppedAndContinued", false, false, RaiseOutcome::Continued},
                      SuspendCase{"IgnoredEvenAfterAnUnrelatedContinue", true, true,
                                  RaiseOutcome::Ignored}),
    [](const ::testing::TestParamInfo<SuspendCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cuepick
