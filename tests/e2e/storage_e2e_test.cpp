// The patched byte reaches the storage before the menu comes back: it is in
// the file while the menu waits, and the program's writes, syncs and terminal
// output come in that order, as a preloaded library records them.

#include <cerrno>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.hpp"

namespace cuepick::e2e {
namespace {

// One line of the storage log: "pwrite 4 1", "fdatasync 4 0", "terminal 1 207".
struct LoggedCall {
  std::string call;
  int fd = -1;
  long result = 0;
};

std::vector<LoggedCall> readStorageLog(const std::string& path) {
  std::istringstream lines(readFile(path));
  std::vector<LoggedCall> calls;
  LoggedCall call;
  while (lines >> call.call >> call.fd >> call.result) {
    calls.push_back(call);
  }
  return calls;
}

bool isSync(const LoggedCall& call) {
  return call.call == "fdatasync" || call.call == "fsync";
}

std::string describe(const std::vector<LoggedCall>& calls) {
  std::string text;
  for (const LoggedCall& call : calls) {
    text += call.call + " " + std::to_string(call.fd) + " " + std::to_string(call.result) + "\n";
  }
  return text;
}

// Empty where the build has no such library.
constexpr std::string_view kStorageLogLibrary = CUEPICK_STORAGE_LOG_LIBRARY;

// A session with the storage log preloaded.
class StorageE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto reason = preloadUnavailable("the storage log", kStorageLogLibrary)) {
      GTEST_SKIP() << *reason;
    }
  }

  SessionOptions options(std::vector<std::string> environment = {}) const {
    environment.push_back("CUEPICK_STORAGE_LOG=" + log_);
    return {.arguments = {rom_},
            .preloadLibraries = {std::string(kStorageLogLibrary)},
            .environment = environment};
  }

  const ScratchFolder folder_;
  const std::string rom_ = folder_.create("rom.smc", romContents());
  const std::string log_ = folder_.path("storage.log");
};

// Each patch: its one write, at once the sync of the same descriptor, and only
// then the cleared screen with the menu.
TEST_F(StorageE2e, EachPatchIsSyncedAfterItsWriteAndBeforeTheMenuIsDrawn) {
  PtySession session(options());
  ASSERT_TRUE(awaitsMenuKey(session));
  ASSERT_TRUE(patch(session, 'c', "1f\r"));
  ASSERT_TRUE(patch(session, 'b', "2b\r"));
  ASSERT_TRUE(quitWithZ(session));
  std::string expected = withByte(romContents(), kSlotC, 0x1F);
  expected[kSlotB] = '\x2B';
  EXPECT_TRUE(sameBytes(readFile(rom_), expected));

  const std::vector<LoggedCall> calls = readStorageLog(log_);
  std::size_t writes = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].call != "pwrite") {
      continue;
    }
    ++writes;
    ASSERT_LT(i + 2, calls.size()) << describe(calls);
    EXPECT_EQ(calls[i].result, 1) << describe(calls);
    EXPECT_TRUE(isSync(calls[i + 1]) && calls[i + 1].fd == calls[i].fd && calls[i + 1].result == 0)
        << "no sync of the ROM image right after its write:\n"
        << describe(calls);
    EXPECT_EQ(calls[i + 2].call, "terminal") << describe(calls);
  }
  EXPECT_EQ(writes, 2U) << describe(calls);
}

class WriteThroughE2e : public E2eTest {};

TEST_F(WriteThroughE2e, ByteIsInTheFileWhileTheMenuWaits) {
  ASSERT_TRUE(startAtTheMenu());
  PtySession& session = cuepick();
  ASSERT_TRUE(patch(session, 'c', "1f\r"));
  session.sendSignal(SIGKILL);
  const std::optional<ExitStatus> status = session.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGKILL);
  EXPECT_TRUE(romHolds({{kSlotC, 0x1F}}));
}

}  // namespace
}  // namespace cuepick::e2e
