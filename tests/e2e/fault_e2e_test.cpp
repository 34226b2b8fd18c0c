// Faults from outside while cuepick runs: the terminal hanging up at the
// menu or the prompt, the ROM image deleted or replaced under its name.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.hpp"

namespace cuepick::e2e {
namespace {

struct HangUpCase {
  const char* name;
  bool atThePrompt;  // with half an entry typed, or at the menu
  bool hangUpSignalIgnored;

  friend std::ostream& operator<<(std::ostream& out, const HangUpCase& c) { return out << c.name; }
};

class HangUpE2e : public ::testing::TestWithParam<HangUpCase> {};

// The terminal goes away while a key or the entry is awaited: the program
// must end (by the hang-up signal, or because no key can come any more)
// rather than spin, and the ROM image keeps its bytes. The system wakes the
// program's wait before it sends the hang-up signal, so the program may
// find the terminal gone and end with status 1 before the signal arrives.
TEST_P(HangUpE2e, EndsTheProgramAndWritesNothing) {
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  std::vector<int> ignoredSignals;
  if (GetParam().hangUpSignalIgnored) {
    ignoredSignals.push_back(SIGHUP);
  }
  PtySession session({.arguments = {rom}, .ignoredSignals = ignoredSignals});

  ASSERT_TRUE(awaitsMenuKey(session));
  if (GetParam().atThePrompt) {
    session.type("c");
    ASSERT_TRUE(session.waitForText(kPromptLine)) << session.screen().text();
    session.type("1");  // half an entry, never ended by Enter
  }
  session.hangUp();

  const std::optional<ExitStatus> status = session.waitForExit();
  ASSERT_TRUE(status) << "the program still runs after its terminal hung up";
  if (GetParam().hangUpSignalIgnored || status->exited) {
    EXPECT_TRUE(exitedWith(status, 1));
  } else {
    EXPECT_EQ(status->signal, SIGHUP);
  }
  EXPECT_TRUE(sameBytes(readFile(rom), romContents()));
}

INSTANTIATE_TEST_SUITE_P(Terminals, HangUpE2e,
                         ::testing::Values(HangUpCase{"menu_hang_up_signal", false, false},
                                           HangUpCase{"menu_hang_up_ignored", false, true},
                                           HangUpCase{"prompt_hang_up_signal", true, false},
                                           HangUpCase{"prompt_hang_up_ignored", true, true}),
                         byCaseName);

struct RenamedCase {
  const char* name;
  bool replaced;  // another file renamed over the path, else the path deleted

  friend std::ostream& operator<<(std::ostream& out, const RenamedCase& c) { return out << c.name; }
};

class RomPathChangedE2e : public ::testing::TestWithParam<RenamedCase> {};

// The image is opened once: a patch after its name was deleted or taken by
// another file goes to the file that was opened (still reachable here by a
// second name), and nothing is created or written at the path.
TEST_P(RomPathChangedE2e, PatchGoesToTheOpenedFile) {
  const ScratchFolder folder;
  const std::string rom = folder.create("rom.smc", romContents());
  const std::string opened = folder.path("opened.smc");
  ASSERT_EQ(link(rom.c_str(), opened.c_str()), 0) << std::strerror(errno);
  const std::string replacement(kRomSize, '\x5A');

  PtySession session({.arguments = {rom}});
  ASSERT_TRUE(awaitsMenuKey(session));
  if (GetParam().replaced) {
    const std::string newer = folder.create("newer.smc", replacement);
    ASSERT_EQ(std::rename(newer.c_str(), rom.c_str()), 0) << std::strerror(errno);
  } else {
    ASSERT_EQ(unlink(rom.c_str()), 0) << std::strerror(errno);
  }
  ASSERT_TRUE(patch(session, 'c', "1f\r"));
  ASSERT_TRUE(quitWithZ(session));

  EXPECT_TRUE(sameBytes(readFile(opened), withByte(romContents(), kSlotC, 0x1F)));
  if (GetParam().replaced) {
    EXPECT_TRUE(sameBytes(readFile(rom), replacement));
  } else {
    EXPECT_FALSE(std::filesystem::exists(rom));
  }
}

INSTANTIATE_TEST_SUITE_P(Path, RomPathChangedE2e,
                         ::testing::Values(RenamedCase{"deleted", false},
                                           RenamedCase{"replaced", true}),
                         byCaseName);

}  // namespace
}  // namespace cuepick::e2e
