/*
 * Drives a single patch step with typed input and checks the bytes that reach the image and the
 * text on the console. A call shows the prompt, reads an entry and leaves a cleared screen: blank
 * after a successful write, with a message after a missing entry or a failed write. The key script
 * is empty throughout, as entries come from the typed input. Console and image outlive a call, so
 * tests that patch repeatedly also see what one call leaves for the next.
 */
#include "patch_step.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "dialogue.hpp"
#include "music_slots.hpp"
#include "rom/rom_image.hpp"
#include "scripted_console.hpp"
#include "slot_offsets.hpp"

namespace cuepick {
namespace {

using slot_offsets::kSlotA;
using slot_offsets::kSlotB;
using slot_offsets::kSlotC;
using slot_offsets::kSlotD;
using slot_offsets::kSlotE;
using testing::MemoryRomImage;
using testing::ScriptedConsole;

constexpr std::string_view kPrompt = dialogue::kPromptText;

TEST(PatchSlot, WritesTheEnteredByteAtEachSlotsOffsetAndNothingElse) {
  struct Case {
    char letter;
    std::uint32_t offset;
  };
  const Case cases[] = {
      {'A', kSlotA}, {'B', kSlotB}, {'C', kSlotC}, {'D', kSlotD}, {'E', kSlotE},
  };
  for (const Case& c : cases) {
    const MusicSlot* slot = findMusicSlot(Key::ofByte(static_cast<unsigned char>(c.letter)));
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->offset, c.offset) << c.letter;

    ScriptedConsole console({}, "1f\n");
    MemoryRomImage rom;
    // The whole image is compared, so a stray write elsewhere fails too; the count of writes also
    // catches one that leaves its byte unchanged.
    std::vector<std::uint8_t> expected = rom.bytes;
    expected[c.offset] = 0x1F;

    patchSlot(console, rom, slot->offset);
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
    // For 31 the digits are 31 / 16 = 1 and 31 % 16 = 15, giving "1f".
    const std::string entry = {kDigits[value / 16], kDigits[value % 16], '\n'};
    ScriptedConsole console({}, entry);
    patchSlot(console, rom, 7);
    ASSERT_EQ(rom.bytes[7], value);
  }
  EXPECT_EQ(rom.bytes.size(), 16U);
  // The last value written is 0xFF, so byte 7 no longer counts and the other 15 must still hold
  // the 0xEE fill.
  EXPECT_EQ(std::count(rom.bytes.begin(), rom.bytes.end(), 0xEE), 15);
}

TEST(PatchSlot, RestOfTheLineWaitsForTheNextPatch) {
  // The first call takes "1A" and leaves " 2B"; the second skips the blank and takes "2B". Both
  // need the same console.
  ScriptedConsole console({}, "1A 2B\n");
  MemoryRomImage rom;
  patchSlot(console, rom, kSlotA);
  patchSlot(console, rom, kSlotC);
  EXPECT_EQ(rom.writes, (std::vector<MemoryRomImage::Write>{{kSlotA, 0x1A}, {kSlotC, 0x2B}}));
}

TEST(PatchSlot, SameSlotTwiceWritesBothEntriesInTheirOrder) {
  ScriptedConsole console({}, "11\n22\n");
  MemoryRomImage rom;
  patchSlot(console, rom, kSlotB);
  patchSlot(console, rom, kSlotB);
  EXPECT_EQ(rom.writes, (std::vector<MemoryRomImage::Write>{{kSlotB, 0x11}, {kSlotB, 0x22}}));
}

// The image's size is the file's business: an offset past the end of a
// real file is written all the same, and the file grows to hold it.
TEST(PatchSlot, OffsetPastTheEndOfTheImageIsStillWritten) {
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / "cuepick-patch-short.smc";
  const std::string original(1000, 'x');
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // image opens it.
  std::ofstream(path, std::ios::binary) << original;
  {
    // The block releases the image before the file is read back and removed.
    const std::unique_ptr<RomImage> image = openRomImage(path.string());
    ASSERT_NE(image, nullptr);
    // No newline follows: the end of input may end an entry of two digits.
    ScriptedConsole console({}, "55");
    patchSlot(console, *image, kSlotA);
    EXPECT_EQ(console.transcript(), std::string(kPrompt) + "<clear>");
  }
  std::ifstream in(path, std::ios::binary);
  const std::string grown{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  std::filesystem::remove(path);

  std::string expected = original;
  // Zeros fill the gap up to the offset, so the byte appended next lands exactly at kSlotA. This
  // needs kSlotA to be no less than 1000, or resize would cut the original.
  expected.resize(std::size_t{kSlotA}, '\0');
  expected += '\x55';
  ASSERT_EQ(grown.size(), expected.size());
  // EXPECT_TRUE keeps a failure from printing both whole files.
  EXPECT_TRUE(grown == expected) << "the original bytes, zeros up to the offset, the byte there";
}

TEST(PatchSlot, EndOfInputWritesNothingAndSaysSo) {
  // Blanks and empty lines are skipped, not taken as an entry, so the input runs out.
  ScriptedConsole console({}, " \n\n");
  MemoryRomImage rom;
  patchSlot(console, rom, kSlotD);
  EXPECT_TRUE(rom.writes.empty());
  EXPECT_EQ(console.screen(), std::string(dialogue::kNoEntry) + "\n");
}

TEST(PatchSlot, FailedWriteIsReportedOnTheClearedScreen) {
  ScriptedConsole console({}, "1f\n");
  MemoryRomImage rom;
  rom.failWrites = true;
  patchSlot(console, rom, kSlotE);
  EXPECT_EQ(console.transcript(),
            std::string(kPrompt) + "<clear>The music byte could not be written.\n");
}

}  // namespace
}  // namespace cuepick
