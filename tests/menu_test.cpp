/*
 * Runs the program against a scripted console and, where one opens, an image in memory, then
 * checks the exit status, the text shown, the keys read and the bytes written. Keys and typed
 * lines are separate scripts: keys choose from the menu, lines answer the prompt for a music
 * number. ProgramRun does the run in its constructor, so a test gives all its input up front and
 * inspects the results afterwards. The transcript keeps everything shown, with "<clear>" at each
 * clearing, while screen() holds just what follows the last one.
 */
#include "menu.hpp"

#include <gtest/gtest.h>

#include "dialogue.hpp"
#include "scripted_console.hpp"
#include "slot_offsets.hpp"

namespace cuepick {
namespace {

using testing::keysOf;
using testing::MemoryRomImage;
using testing::ScriptedConsole;

using dialogue::kKeySourceFailed;
constexpr std::string_view kMenu = dialogue::kMenuText;
constexpr std::string_view kPrompt = dialogue::kPromptText;
constexpr std::string_view kQuit = dialogue::kQuitText;

// Joins constants and literals alike, since string_view has no operator+ for it.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) {
    text += part;
  }
  return text;
}

// Runs the program on a memory image with the given command line, recording
// which paths it opened.
struct ProgramRun {
  explicit ProgramRun(std::vector<std::string> args, std::vector<Key> keys, std::string input = "")
      : console(std::move(keys), std::move(input)) {
    // The members below are initialized before this body runs, so the opener can already use `rom`
    // and `opened` through `this`.
    status = runCuepick(args, console, [this](const std::string& path) {
      opened.push_back(path);
      return openSucceeds ? std::make_unique<ForwardingRom>(rom) : nullptr;
    });
  }

  // Lets the test keep the image after the program has released its handle.
  struct ForwardingRom final : RomImage {
    explicit ForwardingRom(MemoryRomImage& target) : target(target) {}
    std::error_code writeByte(std::uint32_t offset, std::uint8_t value) override {
      return target.writeByte(offset, value);
    }
    MemoryRomImage& target;
  };

  bool openSucceeds = true;
  ScriptedConsole console;
  MemoryRomImage rom;
  std::vector<std::string> opened;
  int status = -1;
};

TEST(RunCuepick, WithoutAnArgumentShowsUsageAndWaitsForOneKey) {
  // Two keys for a single wait: "x" ends it and "y" must stay unread, so a second read would show
  // in keysLeft().
  ProgramRun run({"cuepick"}, keysOf("xy"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console.transcript(), "Usage: cuepick rom.smc\nPress any key to exit.");
  EXPECT_EQ(run.console.keysLeft(), 1U);
  EXPECT_TRUE(run.opened.empty());
  EXPECT_EQ(run.console.errors(), "");
}

TEST(RunCuepick, UsageWithoutATerminalSaysWhyOnStandardError) {
  // With no key scripted the wait itself fails; the status is 1 either way, and the error text
  // alone tells the cases apart.
  ProgramRun run({"cuepick"}, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console.errors(), kKeySourceFailed);
}

// In a window of its own the text would vanish with the window: one key
// closes it. A terminal that outlives the program gets it back at once.
TEST(RunCuepick, UnopenableImageWaitsForAKeyOnlyInAWindowOfItsOwn) {
  for (const bool ownWindow : {false, true}) {
    std::vector<std::string> args = {"cuepick", "missing.smc", "ignored"};
    ScriptedConsole console(keysOf("zz"), "");
    // Must be set before the run, which is why this test calls runCuepick itself instead of using
    // ProgramRun.
    console.ownWindow = ownWindow;
    const int status =
        runCuepick(args, console, [](const std::string&) { return std::unique_ptr<RomImage>(); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(console.transcript(), "The filename you specified wasn't found.");
    EXPECT_EQ(console.keyReads(), ownWindow ? 1U : 0U) << "own window " << ownWindow;
    EXPECT_EQ(console.errors(), "");
  }
}

TEST(RunCuepick, OpensTheFirstArgumentOnlyAndShowsTheMenuUncleared) {
  // "Z" quits and "q" answers the wait after the quit text, so no key is left.
  ProgramRun run({"cuepick", "rom.smc", "other.smc"}, keysOf("Zq"));
  EXPECT_EQ(run.opened, (std::vector<std::string>{"rom.smc"}));
  EXPECT_EQ(run.status, 0);
  // The quit text sits right below the menu; no clearing happened at all.
  EXPECT_EQ(run.console.transcript(), cat({kMenu, kQuit}));
  EXPECT_EQ(run.console.keysLeft(), 0U);
  EXPECT_TRUE(run.rom.writes.empty());
}

TEST(RunMenu, LowerCaseZQuitsAndTheLastKeyMayFail) {
  // The only key is spent on quitting; the wait after the quit text then finds none, and that
  // still counts as success.
  ProgramRun run({"cuepick", "rom.smc"}, keysOf("z"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console.errors(), "");
}

TEST(RunMenu, PatchesBetweenClearedScreensAndKeepsEveryByte) {
  // "c" takes "1f" and "A" takes "07", so the writes follow the order of the keys, not of the
  // slots; "Z" quits and "!" ends the last wait.
  ProgramRun run({"cuepick", "rom.smc"}, keysOf("cAZ!"), "1f\n07\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.rom.writes, (std::vector<MemoryRomImage::Write>{{slot_offsets::kSlotC, 0x1F},
                                                                {slot_offsets::kSlotA, 0x07}}));
  EXPECT_EQ(run.console.transcript(), cat({kMenu, "<clear>", kPrompt, "<clear>", kMenu, "<clear>",
                                           kPrompt, "<clear>", kMenu, kQuit}));
}

TEST(RunMenu, AnyOtherKeyIsUnrecognizedAndTheMenuComesBack) {
  // 'A' + 0x80 is 0xC1, which would pass for 'A' if the high bit were dropped.
  const std::vector<Key> others = {
      Key::ofByte('F'),  Key::ofByte('f'),  Key::ofByte('1'),  Key::ofByte(' '),
      Key::ofByte('\r'), Key::ofByte('\n'), Key::ofByte(3),    Key::ofByte(0x1B),
      Key::ofByte(0),    Key::ofByte(0x80), Key::ofByte(0xFF), Key::ofByte('A' + 0x80),
      Key::other(),
  };
  for (const Key& key : others) {
    // The first 'z' quits from the menu that came back, the second ends the final wait.
    ProgramRun run({"cuepick", "rom.smc"}, {key, Key::ofByte('z'), Key::ofByte('z')});
    EXPECT_EQ(run.status, 0) << "byte " << int{key.byte};
    EXPECT_EQ(run.console.transcript(), cat({kMenu, "<clear>Unrecognized input.\n", kMenu, kQuit}))
        << "byte " << int{key.byte};
    EXPECT_TRUE(run.rom.writes.empty());
  }
}

TEST(RunMenu, FailedKeySourceEndsTheProgramInsteadOfSpinning) {
  // "e" patches its slot, then the second key read fails: the byte already written stays, the menu
  // is not shown again, and exactly two reads prove there was no retry.
  ProgramRun run({"cuepick", "rom.smc"}, keysOf("e"), "12\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.rom.writes, (std::vector<MemoryRomImage::Write>{{slot_offsets::kSlotE, 0x12}}));
  EXPECT_EQ(run.console.screen(), "Unrecognized input.\n");
  EXPECT_EQ(run.console.errors(), kKeySourceFailed);
  EXPECT_EQ(run.console.keyReads(), 2U);
}

TEST(RunMenu, MissingEntryIsToldAboveTheMenuAndTheProgramGoesOn) {
  // "d" asks for a number but no line is scripted, so the entry is missing; the two "z" then quit
  // as usual.
  ProgramRun run({"cuepick", "rom.smc"}, keysOf("dzz"));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.rom.writes.empty());
  EXPECT_EQ(run.console.screen(),
            cat({"No music number was entered; nothing was written.\n", kMenu, kQuit}));
}

}  // namespace
}  // namespace cuepick
