/*
 * Checks in a forked child that prepareProcess() leaves a closed standard output open on
 * /dev/null; the child answers by its exit status.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/console.hpp"

namespace cuepick {
namespace {

TEST(PrepareProcess, ClosedStandardDescriptorIsReopenedOnDevNull) {
  // In a child, so the test process keeps its own descriptors.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(STDOUT_FILENO);
    prepareProcess();
    struct stat opened {};
    struct stat null {};
    // st_rdev tells which device a special file stands for, so equal numbers mean the same device.
    const bool ok = fstat(STDOUT_FILENO, &opened) == 0 && stat("/dev/null", &null) == 0 &&
                    opened.st_rdev == null.st_rdev;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace cuepick
