/*
 * Tests the ROM image on real files and devices: openRomImage() gives null for what it does not
 * open, and writeByte() puts one byte at an offset and answers with an error code, empty on
 * success. The file tests read the result back through a stream of their own while the image is
 * still open, so they compare what has reached the file. TempDir owns the files and removes them
 * when a test ends.
 */
#include "rom/rom_image.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "console/console.hpp"

namespace cuepick {
namespace {

// Files have to be made through file(): the destructor unlinks only the paths recorded there, and
// rmdir fails on a directory that still holds something.
class TempDir {
 public:
  TempDir() {
    std::string pattern = ::testing::TempDir() + "cuepick-XXXXXX";
    // mkdtemp writes the unique name over the X's in place, so it needs a buffer it may change.
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~TempDir() {
    for (const std::string& file : files_) {
      unlink(file.c_str());
    }
    rmdir(path_.c_str());
  }
  std::string file(const std::string& name, const std::vector<char>& content) {
    const std::string path = path_ + "/" + name;
    // The stream is a temporary and closes at the end of this statement, so the content is in the
    // file before the path is handed out.
    std::ofstream(path, std::ios::binary).write(content.data(), std::ssize(content));
    files_.push_back(path);
    return path;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

std::vector<char> contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PosixRomImage, WritesOneByteInPlaceWithoutTranslation) {
  TempDir dir;
  std::vector<char> original(4096);
  for (std::size_t i = 0; i < original.size(); ++i) {
    // The cast keeps the low byte: index 1000 starts as 7000 mod 256 = 88, which is none of the
    // values written below, so even the first write shows.
    original[i] = static_cast<char>(i * 7);
  }
  const std::string path = dir.file("rom.smc", original);
  const std::unique_ptr<RomImage> rom = openRomImage(path);
  ASSERT_NE(rom, nullptr);

  // The whole file is compared after each write, so a byte turned into two, or one changed
  // elsewhere, is noticed as well.
  std::vector<char> expected = original;
  // Line ends, NUL, EOF markers of other systems and high bytes alike.
  for (const std::uint8_t value : {0x0A, 0x0D, 0x00, 0x1A, 0xFF, 0x80}) {
    ASSERT_EQ(rom->writeByte(1000, value), std::error_code());
    expected[1000] = static_cast<char>(value);
    EXPECT_EQ(contents(path), expected) << "value " << int{value};
  }
}

TEST(PosixRomImage, ShortFileGrowsToOnePastTheOffset) {
  TempDir dir;
  const std::string path = dir.file("short.smc", std::vector<char>(100, 'x'));
  const std::unique_ptr<RomImage> rom = openRomImage(path);
  ASSERT_NE(rom, nullptr);
  ASSERT_EQ(rom->writeByte(318923, 0x42), std::error_code());
  const std::vector<char> bytes = contents(path);
  // The byte at offset 318923 is the last one, hence a size one larger; the gap from offset 100 up
  // to it reads as zeros.
  ASSERT_EQ(bytes.size(), 318924U);
  EXPECT_EQ(bytes[99], 'x');
  EXPECT_EQ(bytes[100], 0);
  EXPECT_EQ(bytes.back(), 0x42);
}

TEST(PosixRomImage, FailedWriteIsReportedWithTheSystemsError) {
  if (access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full here";
  }
  const std::unique_ptr<RomImage> rom = openRomImage("/dev/full");
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(rom->writeByte(62713, 0x1F), std::errc::no_space_on_device);
}

// /dev/null takes the byte and, having nothing to keep, refuses the sync:
// that is no failed write.
TEST(PosixRomImage, DeviceWithNothingToSyncTakesTheByte) {
  const std::unique_ptr<RomImage> rom = openRomImage("/dev/null");
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(rom->writeByte(62713, 0x1F), std::error_code());
}

TEST(OpenRomImage, OpensOnlyExistingFilesAsTheyAre) {
  TempDir dir;
  const std::string path = dir.file("rom.smc", {'a', 'b', 'c'});
  EXPECT_NE(openRomImage(path), nullptr);
  EXPECT_EQ(contents(path), (std::vector<char>{'a', 'b', 'c'}));  // not truncated

  const std::string missing = dir.path() + "/missing.smc";
  // The second path is the directory itself: it exists, but cannot be opened for writing.
  for (const std::string& refused : {missing, dir.path()}) {
    EXPECT_EQ(openRomImage(refused), nullptr) << refused;
  }
  EXPECT_NE(access(missing.c_str(), F_OK), 0);  // not created
}

// With 0, 1 and 2 closed and not filled, the next opens would take those
// numbers, and console text would reach the ROM image.
TEST(OpenRomImage, NeverTakesAStandardDescriptorNorDoesTheTerminal) {
  TempDir dir;
  const std::string path = dir.file("rom.smc", {'a', 'b', 'c'});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
    const std::unique_ptr<Console> console = openConsole();
    const std::unique_ptr<RomImage> rom = openRomImage(path);
    bool standardStillClosed = true;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
      // fcntl fails with EBADF only for a number that is not open. Console and image are both
      // still alive here, so neither can have held one of these numbers and given it back.
      standardStillClosed = standardStillClosed && fcntl(fd, F_GETFD) == -1 && errno == EBADF;
    }
    // _exit runs no destructors, so the child's copy of dir does not delete the file the parent
    // reads below. An error code converts to true on failure, hence the negation.
    _exit(rom != nullptr && !rom->writeByte(1, 'X') && standardStillClosed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(contents(path), (std::vector<char>{'a', 'X', 'c'}));
}

}  // namespace
}  // namespace cuepick
