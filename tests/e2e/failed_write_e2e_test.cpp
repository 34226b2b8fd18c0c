// A patch whose byte cannot be written, however the write fails: the failure
// is shown above the menu, the image keeps its bytes, and the program goes on;
// where another slot can still be written, it is.

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "e2e_support.hpp"
#include "small_filesystem.hpp"

namespace cuepick::e2e {
namespace {

// Empty where the build has no such library.
constexpr std::string_view kStorageLogLibrary = CUEPICK_STORAGE_LOG_LIBRARY;

// The ROM image and the session a case runs on.
struct FailingImage {
  std::string rom;
  SessionOptions options;
  // The image's bytes before the patch; nothing where the image is a device.
  std::optional<std::string> contents;
  std::unique_ptr<SmallFilesystem> filesystem;
};

struct FailedWriteCase {
  const char* name;
  // Sets the image up in `folder`; returns why the case cannot run here.
  std::function<std::optional<std::string>(const ScratchFolder& folder, FailingImage& image)>
      prepare;
  char failingSlot;
  // A slot whose patch still works afterwards, with its entry and byte.
  std::optional<char> workingSlot{};
  std::uint32_t workingOffset = 0;

  friend std::ostream& operator<<(std::ostream& out, const FailedWriteCase& c) {
    return out << c.name;
  }
};

// Opens for reading and writing; every write fails.
std::optional<std::string> deviceFull(const ScratchFolder&, FailingImage& image) {
  if (!std::filesystem::exists("/dev/full")) {
    return "no /dev/full here";
  }
  image.rom = "/dev/full";
  image.options.arguments = {image.rom};
  return std::nullopt;
}

// Slot A lies past the file size limit, slot B within it: the write fails
// instead of the signal for it ending the program.
std::optional<std::string> pastTheFileSizeLimit(const ScratchFolder& folder, FailingImage& image) {
  image.contents = romContents(1000);
  image.rom = folder.create("short.smc", *image.contents);
  image.options = {.arguments = {image.rom}, .fileSizeLimit = kSlotB + 1};
  return std::nullopt;
}

// A sync that fails is a failed write, also with the error a device gives
// when it has nothing to sync: the image is a file.
auto failedSync(int error) {
  return [error](const ScratchFolder& folder, FailingImage& image) -> std::optional<std::string> {
    if (auto reason = preloadUnavailable("the storage log", kStorageLogLibrary)) {
      return reason;
    }
    image.rom = folder.create("rom.smc", romContents());
    image.options = {.arguments = {image.rom},
                     .preloadLibraries = {std::string(kStorageLogLibrary)},
                     .environment = {"CUEPICK_STORAGE_LOG=" + folder.path("storage.log"),
                                     "CUEPICK_FAIL_SYNC=" + std::to_string(error)}};
    return std::nullopt;
  };
}

// On a full filesystem the byte past the end of a short image has no room;
// slot B lies inside the image, slot C past its end.
std::optional<std::string> fullFilesystem(const ScratchFolder& folder, FailingImage& image) {
  image.filesystem = std::make_unique<SmallFilesystem>(folder.path("small"));
  if (image.filesystem->unavailable()) {
    return image.filesystem->unavailable();
  }
  image.contents = romContents(kSlotB + 1);
  image.rom = image.filesystem->path("rom.smc");
  std::ofstream(image.rom, std::ios::binary) << *image.contents;
  if (readFile(image.rom) != *image.contents || !fillUp(image.filesystem->path("filler"))) {
    return "the small filesystem could not be filled up";
  }
  image.options.arguments = {image.rom};
  return std::nullopt;
}

class FailedWriteE2e : public ::testing::TestWithParam<FailedWriteCase> {};

TEST_P(FailedWriteE2e, IsReportedAboveTheMenuAndTheProgramGoesOn) {
  const FailedWriteCase& c = GetParam();
  const ScratchFolder folder;
  FailingImage image;
  if (const std::optional<std::string> reason = c.prepare(folder, image)) {
    GTEST_SKIP() << *reason;
  }
  PtySession session(image.options);

  ASSERT_TRUE(awaitsMenuKey(session));
  ASSERT_TRUE(patch(session, c.failingSlot, "1f\r"));
  EXPECT_EQ(session.screen().text(), std::string(kWriteFailed) + "\n" + kMenuOnScreen);
  if (image.contents) {
    EXPECT_TRUE(sameBytes(readFile(image.rom), *image.contents));
  }
  ASSERT_TRUE(pressKey(session, "?"));
  EXPECT_EQ(session.screen().text(), std::string(kUnrecognized) + "\n" + kMenuOnScreen);
  if (c.workingSlot) {
    ASSERT_TRUE(patch(session, *c.workingSlot, "2b\r"));
    EXPECT_EQ(session.screen().text(), kMenuOnScreen);
  }
  ASSERT_TRUE(quitWithZ(session));
  if (image.contents) {
    const std::string expected =
        c.workingSlot ? withByte(*image.contents, c.workingOffset, 0x2B) : *image.contents;
    EXPECT_TRUE(sameBytes(readFile(image.rom), expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedWriteE2e,
    ::testing::Values(FailedWriteCase{"device_full", deviceFull, 'c'},
                      FailedWriteCase{"past_the_file_size_limit", pastTheFileSizeLimit, 'a', 'b',
                                      kSlotB},
                      FailedWriteCase{"sync_fails_with_EIO", failedSync(EIO), 'c'},
                      FailedWriteCase{"sync_fails_with_EINVAL", failedSync(EINVAL), 'c'},
                      FailedWriteCase{"full_filesystem", fullFilesystem, 'c', 'b', kSlotB}),
    byCaseName);

}  // namespace
}  // namespace cuepick::e2e
