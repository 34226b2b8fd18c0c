// A ROM image past every 32-bit file size: it opens and is patched in place,
// on 32-bit systems too.

#include <filesystem>
#include <fstream>

#include "e2e_support.hpp"

namespace cuepick::e2e {
namespace {

// The first `size` bytes of the file; the rest of a huge file is never read.
std::string readStart(const std::string& path, std::size_t size) {
  std::string bytes(size, '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

TEST(LargeFileE2e, SparseImageOfMoreThanFourGiBIsPatchedInPlace) {
  constexpr std::uintmax_t kLargeSize = (std::uintmax_t{4} << 30) + 1;
  const ScratchFolder folder;
  const std::string rom = folder.create("large.smc", romContents());
  std::error_code error;
  std::filesystem::resize_file(rom, kLargeSize, error);
  if (error) {
    GTEST_SKIP() << "no sparse file of 4 GiB here: " << error.message();
  }

  PtySession session({.arguments = {rom}});
  ASSERT_TRUE(awaitsMenuKey(session));
  ASSERT_TRUE(patch(session, 'c', "1f\r"));
  EXPECT_EQ(session.screen().text(), kMenuOnScreen);
  ASSERT_TRUE(quitWithZ(session));
  EXPECT_EQ(std::filesystem::file_size(rom), kLargeSize);
  EXPECT_TRUE(sameBytes(readStart(rom, kRomSize), withByte(romContents(), kSlotC, 0x1F)));
}

}  // namespace
}  // namespace cuepick::e2e
