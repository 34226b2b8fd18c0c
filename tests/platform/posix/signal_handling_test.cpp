#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "console/prompt.hpp"
#include "platform/posix/job_control.hpp"
#include "platform/posix/redraw_requests.hpp"
#include "platform/posix/signal_sets.hpp"
#include "platform/posix/terminal_restore.hpp"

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

// In a child, so that the test process keeps its own dispositions and mask.
template <typename Case>
void inChild(Case&& runCase) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    _exit(runCase());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A request made outside a wait waits, blocked, for the next wait, which
// it ends at once: none is lost between a look and the wait.
TEST(RedrawRequest, MadeOutsideAWaitEndsTheNextWaitAtOnce) {
  struct Case {
    int signalNumber;
    RedrawRequest request;
  };
  for (const Case c :
       {Case{SIGWINCH, RedrawRequest::Resized}, Case{SIGCONT, RedrawRequest::Continued}}) {
    inChild([c] {
      installSignalHandlers();
      static_cast<void>(raise(c.signalNumber));
      if (redrawRequested() || takeRedrawRequest() != RedrawRequest::None) {
        return 1;
      }
      const timespec never{60, 0};
      errno = 0;
      if (pselect(0, nullptr, nullptr, nullptr, &never, maskWhileWaiting()) != -1 ||
          errno != EINTR) {
        return 2;
      }
      return takeRedrawRequest() == c.request && takeRedrawRequest() == RedrawRequest::None ? 0 : 3;
    });
  }
}

// The default action of SIGWINCH is to do nothing: an ignore inherited from
// the parent would only hide resizes. Other ignores are kept.
TEST(InstallSignalHandlers, HandlesSigwinchEvenWhenIgnoredAndKeepsOtherIgnores) {
  inChild([] {
    static_cast<void>(signal(SIGWINCH, SIG_IGN));
    static_cast<void>(signal(SIGHUP, SIG_IGN));
    installSignalHandlers();
    struct sigaction winch {};
    struct sigaction hangUp {};
    sigaction(SIGWINCH, nullptr, &winch);
    sigaction(SIGHUP, nullptr, &hangUp);
    if (winch.sa_handler == SIG_IGN || winch.sa_handler == SIG_DFL ||
        hangUp.sa_handler != SIG_IGN) {
      return 1;
    }
    static_cast<void>(raise(SIGWINCH));
    const timespec never{60, 0};
    pselect(0, nullptr, nullptr, nullptr, &never, maskWhileWaiting());
    return takeRedrawRequest() == RedrawRequest::Resized ? 0 : 2;
  });
}

// Becomes the leader of a session of its own with a new pseudo-terminal as
// its controlling terminal, whose descriptor it returns; -1 on failure.
int leadSessionOnNewTerminal() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || setsid() < 0) {
    return -1;
  }
  const char* name = ptsname(master);
  const int terminal = name == nullptr ? -1 : open(name, O_RDWR);
  if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) {
    return -1;
  }
  return terminal;
}

// Each case runs in a session of its own, so that no job control reaches
// the test's terminal.
template <typename Case>
void inSessionOfItsOwn(Case&& runCase) {
  const pid_t leader = fork();
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    const int terminal = leadSessionOnNewTerminal();
    _exit(terminal < 0 ? 3 : runCase(terminal));
  }
  int status = 0;
  ASSERT_EQ(waitpid(leader, &status, 0), leader);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(AwaitForeground, WaitsStoppedAsABackgroundReadUntilTheJobIsInTheForeground) {
  inSessionOfItsOwn([](int terminal) {
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      alarm(10);
      _exit(awaitForeground(terminal) && tcgetpgrp(terminal) == getpgrp() ? 0 : 1);
    }
    setpgid(job, job);
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job || !WIFSTOPPED(status) ||
        WSTOPSIG(status) != SIGTTIN) {
      return 4;
    }
    // As fg does it.
    tcsetpgrp(terminal, job);
    kill(job, SIGCONT);
    if (waitpid(job, &status, 0) != job) {
      return 5;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 6;
  });
}

// The system drops a stop there: no one could continue the job.
TEST(AwaitForeground, GivesUpInAnOrphanedProcessGroup) {
  inSessionOfItsOwn([](int terminal) {
    int answer[2];
    int orphaned[2];
    if (pipe(answer) != 0 || pipe(orphaned) != 0) {
      return 4;
    }
    const pid_t groupLeader = fork();
    if (groupLeader == 0) {
      setpgid(0, 0);
      if (fork() == 0) {
        // Told once its parent has been reaped: the group then has no member
        // whose parent is in the session outside it. (While the parent is
        // still exiting, the group is not orphaned yet, though getppid()
        // already names another process.)
        close(orphaned[1]);
        char go = 0;
        if (::read(orphaned[0], &go, 1) != 1) {
          _exit(1);
        }
        alarm(10);
        const char result = awaitForeground(terminal) ? 'y' : 'n';
        _exit(::write(answer[1], &result, 1) == 1 ? 0 : 1);
      }
      _exit(0);
    }
    close(answer[1]);
    close(orphaned[0]);
    waitpid(groupLeader, nullptr, 0);
    if (::write(orphaned[1], "g", 1) != 1) {
      return 5;
    }
    char result = 0;
    return ::read(answer[0], &result, 1) == 1 && result == 'n' ? 0 : 7;
  });
}

}  // namespace
}  // namespace cuepick
