// A full filesystem when a patch has to grow the file, on a size-limited
// tmpfs: Linux's mount(2), so CMake builds this file on Linux only.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "e2e_support.hpp"

namespace cuepick::e2e {
namespace {

// A size-limited tmpfs mounted for one test, unmounted when it goes.
class SmallFilesystem {
 public:
  explicit SmallFilesystem(std::string path) : path_(std::move(path)) {
    std::filesystem::create_directory(path_);
    if (mount("cuepick-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;
  ~SmallFilesystem() {
    if (mounted_) {
      umount2(path_.c_str(), MNT_DETACH);
    }
  }

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  std::string path(std::string_view name) const {
    return (std::filesystem::path(path_) / name).string();
  }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string error_;
};

// Writes to a new file until the filesystem has no block left.
bool fillUp(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  const std::string block(4096, '\x77');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  const bool full = errno == ENOSPC;
  // What is left of a block, byte by byte.
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
  return full;
}

// On a full filesystem the byte past the end of a short image has no room:
// the failure is shown above the menu, the file keeps its size and bytes,
// and a slot inside the file can still be patched afterwards.
TEST(FullFilesystemE2e, GrowingTheFileFailsVisiblyAndThePatchInsideStillWorks) {
  const ScratchFolder folder;
  const SmallFilesystem filesystem(folder.path("small"));
  if (!filesystem.mounted()) {
    GTEST_SKIP() << "cannot mount a size-limited tmpfs here (" << filesystem.error()
                 << "); this needs root with the right to mount";
  }
  // Slot B lies inside the image, slot C past its end.
  const std::string contents = romContents(kSlotB + 1);
  const std::string rom = filesystem.path("rom.smc");
  std::ofstream(rom, std::ios::binary) << contents;
  ASSERT_TRUE(sameBytes(readFile(rom), contents));
  ASSERT_TRUE(fillUp(filesystem.path("filler")));

  PtySession session({.arguments = {rom}});
  ASSERT_TRUE(awaitsMenuKey(session));
  ASSERT_TRUE(patch(session, 'c', "1f\r"));
  EXPECT_EQ(session.screen().text(), std::string(kWriteFailed) + "\n" + kMenuOnScreen);
  EXPECT_TRUE(sameBytes(readFile(rom), contents));

  ASSERT_TRUE(patch(session, 'b', "2b\r"));
  EXPECT_EQ(session.screen().text(), kMenuOnScreen);
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_TRUE(sameBytes(readFile(rom), withByte(contents, kSlotB, 0x2B)));
}

}  // namespace
}  // namespace cuepick::e2e
