#include "rom/rom_image.hpp"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "platform/windows/handle.hpp"
#include "platform/windows/text_conversion.hpp"
#include "platform/windows/windows_api.hpp"

namespace cuepick {
namespace {

// A directory of its own in the temporary folder, removed with what it holds.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    wchar_t base[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, base);
    path_ = std::wstring(base) + L"cuepick-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount64());
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TemporaryFolder() {
    for (const std::wstring& file : files_) {
      SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(file.c_str());
    }
    RemoveDirectoryW(path_.c_str());
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::wstring& path() const { return path_; }

  // Creates the file with `content` and returns its path.
  std::wstring file(const std::wstring& name, const std::string& content) {
    const std::wstring path = path_ + L"\\" + name;
    const Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!content.empty()) {
      WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    }
    return adopt(path);
  }
  // A path below the folder that a test may create or rename a file to:
  // removed with the folder too.
  std::wstring adopt(const std::wstring& path) {
    files_.push_back(path);
    return path;
  }

 private:
  std::wstring path_;
  std::vector<std::wstring> files_;
};

std::string contentOf(const std::wstring& path) {
  const Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string content;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) != FALSE && got > 0) {
    content.append(buffer, got);
  }
  return content;
}

std::string utf8(const std::wstring& path) {
  return utf8FromWide(path).value();
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(i * 7 + 3);
  }
  return bytes;
}

TEST(WindowsRomImage, ChangesExactlyTheByteAtTheOffset) {
  TemporaryFolder folder;
  const std::string before = pattern(4096);
  const std::wstring path = folder.file(L"r\u00f6m \u30d5\u30a1\u30a4\u30eb.smc", before);

  const std::unique_ptr<RomImage> rom = openRomImage(utf8(path));
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(contentOf(path), before) << "opening changed the file";
  for (const std::uint8_t value : {std::uint8_t{0x1F}, std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    ASSERT_EQ(rom->writeByte(1000, value), std::error_code());
    // The byte is with the system already: another reader sees it.
    std::string expected = before;
    expected[1000] = static_cast<char>(value);
    EXPECT_EQ(contentOf(path), expected);
  }
  ASSERT_EQ(rom->writeByte(0, 0x1A), std::error_code());  // '\x1a' and '\n' travel untranslated
  ASSERT_EQ(rom->writeByte(1, '\n'), std::error_code());
  const std::string after = contentOf(path);
  EXPECT_EQ(after.substr(0, 2), "\x1a\n");
  EXPECT_EQ(after.size(), before.size());
}

TEST(WindowsRomImage, GrowsAShortFileToOnePastTheOffset) {
  TemporaryFolder folder;
  const std::wstring path = folder.file(L"short.smc", "abc");
  const std::unique_ptr<RomImage> rom = openRomImage(utf8(path));
  ASSERT_NE(rom, nullptr);
  ASSERT_EQ(rom->writeByte(318923, 0x42), std::error_code());
  const std::string after = contentOf(path);
  ASSERT_EQ(after.size(), 318924u);
  EXPECT_EQ(after.substr(0, 3), "abc");
  EXPECT_EQ(after.find_first_not_of('\0', 3), 318923u);
  EXPECT_EQ(after[318923], '\x42');
}

TEST(WindowsRomImage, OpensOnlyExistingWritableFiles) {
  TemporaryFolder folder;
  const std::wstring readOnly = folder.file(L"read-only.smc", "x");
  ASSERT_NE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY), FALSE);
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"a missing file", utf8(folder.path() + L"\\missing.smc")},
      {"a directory", utf8(folder.path())},
      {"a read-only file", utf8(readOnly)},
      {"no name", ""},
      {"no valid UTF-8", "r\xffm.smc"},
      // Device names, also with an extension or a folder before them. The
      // console's names open the console where there is one (the Wine
      // suite runs them there).
      {"the null device", "NUL"},
      {"the null device with an extension", "nul.smc"},
      {"a serial port", "COM1"},
      {"the auxiliary device", "AUX"},
      {"the console", "CON.smc"},
      {"the console in a folder", "C:\\CON"},
      {"the console input", "CONIN$"},
      {"the console input by its device path", "\\\\.\\CONIN$"},
      {"the console output", "CONOUT$"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(openRomImage(c.path), nullptr) << c.what;
  }

  // A file another program holds open without sharing it.
  const std::wstring path = folder.file(L"held.smc", "x");
  const Handle held(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held.valid());
  EXPECT_EQ(openRomImage(utf8(path)), nullptr);
}

TEST(WindowsRomImage, LeavesOtherProgramsReadingAndWriting) {
  TemporaryFolder folder;
  const std::wstring path = folder.file(L"shared.smc", "abcd");
  const std::unique_ptr<RomImage> rom = openRomImage(utf8(path));
  ASSERT_NE(rom, nullptr);

  const Handle other(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(other.valid());
  ASSERT_EQ(rom->writeByte(1, 'X'), std::error_code());
  EXPECT_EQ(contentOf(path), "aXcd");
}

// What .NET's File.OpenRead does: reading, sharing for reading only. It
// works while cuepick waits; a patch while it holds the file fails and
// changes nothing, and works again once it is closed.
TEST(WindowsRomImage, HoldsNoWriteAccessBetweenPatches) {
  TemporaryFolder folder;
  const std::wstring path = folder.file(L"rom.smc", "abcd");
  const std::unique_ptr<RomImage> rom = openRomImage(utf8(path));
  ASSERT_NE(rom, nullptr);
  {
    const Handle reader(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader.valid()) << "error " << GetLastError();
    EXPECT_EQ(rom->writeByte(1, 'X').value(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(contentOf(path), "abcd");
  }
  ASSERT_EQ(rom->writeByte(1, 'X'), std::error_code());
  EXPECT_EQ(contentOf(path), "aXcd");
}

// A ROM image that cuepick holds open, renamed meanwhile by another program.
class RenamedOpenRomImage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(rom_, nullptr);
    ASSERT_NE(MoveFileExW(path_.c_str(), renamed_.c_str(), 0), FALSE) << "error " << GetLastError();
  }

  TemporaryFolder folder_;
  const std::wstring path_ = folder_.file(L"rom.smc", "abcd");
  const std::wstring renamed_ = folder_.adopt(folder_.path() + L"\\renamed.smc");
  const std::unique_ptr<RomImage> rom_ = openRomImage(utf8(path_));
};

TEST_F(RenamedOpenRomImage, LetsOtherProgramsRenameAndDeleteTheOpenFile) {
  // The open file is the renamed one.
  ASSERT_EQ(rom_->writeByte(2, 'Y'), std::error_code());
  EXPECT_EQ(contentOf(renamed_), "abYd");
  EXPECT_NE(DeleteFileW(renamed_.c_str()), FALSE) << "error " << GetLastError();
}

TEST_F(RenamedOpenRomImage, PatchesTheOpenFileWhenAnotherTakesItsName) {
  folder_.file(L"rom.smc", "wxyz");
  ASSERT_EQ(rom_->writeByte(2, 'Y'), std::error_code());
  EXPECT_EQ(contentOf(renamed_), "abYd");
  EXPECT_EQ(contentOf(path_), "wxyz") << "the patch went to the file now under the old name";
}

}  // namespace
}  // namespace cuepick
