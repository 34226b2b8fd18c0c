#include "patch_step.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "dialogue.hpp"
#include "music_slots.hpp"
#include "scripted_console.hpp"

namespace cuepick {
namespace {

using testing::MemoryRomImage;
using testing::ScriptedConsole;

constexpr std::string_view kPrompt = dialogue::kPromptText;

TEST(PatchSlot, WritesTheEnteredByteAtEachSlotsOffsetAndNothingElse) {
  struct Case {
    char letter;
    std::uint32_t offset;
  };
  // Where each screen keeps its music byte in the image.
  const Case cases[] = {
      {'A', 318923}, {'B', 62713}, {'C', 319022}, {'D', 127562}, {'E', 129788},
  };
  for (const Case& c : cases) {
    const MusicSlot* slot = findMusicSlot(Key::ofByte(static_cast<unsigned char>(c.letter)));
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->offset, c.offset) << c.letter;

    ScriptedConsole console({}, "1f\n");
    MemoryRomImage rom;
    std::vector<std::uint8_t> expected = rom.bytes;
    expected[c.offset] = 0x1F;

    EXPECT_EQ(patchSlot(console, rom, slot->offset), PatchOutcome::Written);
    EXPECT_EQ(rom.bytes, expected) << c.letter;
    EXPECT_EQ(rom.writes.size(), 1U);
    // The prompt, then the cleared screen with no confirmation on it.
    EXPECT_EQ(console.transcript(), std::string(kPrompt) + "<clear>");
  }
}

TEST(PatchSlot, EveryByteValueIsWrittenUnchanged) {
  MemoryRomImage rom(16);
  for (int value = 0; value < 256; ++value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::string entry = {kDigits[value / 16], kDigits[value % 16], '\n'};
    ScriptedConsole console({}, entry);
    patchSlot(console, rom, 7);
    ASSERT_EQ(rom.bytes[7], value);
  }
  EXPECT_EQ(rom.bytes.size(), 16U);
  EXPECT_EQ(std::count(rom.bytes.begin(), rom.bytes.end(), 0xEE), 15);
}

TEST(PatchSlot, RestOfTheLineWaitsForTheNextPatch) {
  ScriptedConsole console({}, "1A 2B\n");
  MemoryRomImage rom;
  patchSlot(console, rom, 318923);
  patchSlot(console, rom, 319022);
  EXPECT_EQ(rom.writes, (std::vector<MemoryRomImage::Write>{{318923, 0x1A}, {319022, 0x2B}}));
}

TEST(PatchSlot, SameSlotTwiceWritesBothEntriesInTheirOrder) {
  ScriptedConsole console({}, "11\n22\n");
  MemoryRomImage rom;
  patchSlot(console, rom, 62713);
  patchSlot(console, rom, 62713);
  EXPECT_EQ(rom.writes, (std::vector<MemoryRomImage::Write>{{62713, 0x11}, {62713, 0x22}}));
}

// The image's size is the file's business: an offset past its end is
// written all the same (the file grows; see the platform tests).
TEST(PatchSlot, OffsetPastTheEndOfTheImageIsStillWritten) {
  ScriptedConsole console({}, "55");
  MemoryRomImage rom(1000);
  EXPECT_EQ(patchSlot(console, rom, 318923), PatchOutcome::Written);
  EXPECT_EQ(rom.writes, (std::vector<MemoryRomImage::Write>{{318923, 0x55}}));
}

TEST(PatchSlot, EndOfInputWritesNothingAndSaysSo) {
  ScriptedConsole console({}, " \n\n");
  MemoryRomImage rom;
  EXPECT_EQ(patchSlot(console, rom, 127562), PatchOutcome::NoEntry);
  EXPECT_TRUE(rom.writes.empty());
  EXPECT_EQ(console.screen(), std::string(dialogue::kNoEntry) + "\n");
}

TEST(PatchSlot, FailedWriteIsReportedOnTheClearedScreen) {
  ScriptedConsole console({}, "1f\n");
  MemoryRomImage rom;
  rom.failWrites = true;
  EXPECT_EQ(patchSlot(console, rom, 129788), PatchOutcome::WriteFailed);
  EXPECT_EQ(console.transcript(),
            std::string(kPrompt) + "<clear>The music byte could not be written.\n");
}

}  // namespace
}  // namespace cuepick
