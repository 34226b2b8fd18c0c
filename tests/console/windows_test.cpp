/*
 * Tests the Windows side of the console and of the ROM file: key records, conversion between
 * UTF-16 and UTF-8, the fills that feed a TokenReader, the key input mode and the patching of
 * single bytes. The fills are driven by scripted chunks and read until they run dry, with several
 * buffer sizes. The mode test needs a real console and is skipped without one. The file tests work
 * on real files in a temporary folder and read them back through a second handle while the image
 * is still open, so they also check what is shared with other programs.
 */
#include "console/windows.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scripted_console.hpp"

namespace cuepick {
namespace {

// KEY_EVENT selects the KeyEvent member of the union, which is why only that member is filled in.
// A repeat count of 1 stands for a single press.
INPUT_RECORD keyRecord(bool down, WORD virtualKey, wchar_t character, DWORD state = 0) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// `what` is printed when a row fails, since the record itself says little in a test log.
struct RecordCase {
  const char* what;
  INPUT_RECORD record;
  std::optional<Key> expected;
};

// Modifier and lock keys pressed alone must give nothing, while keys such as F10 or Delete, which
// also carry character 0, must give Key::other(). The virtual key code has to tell them apart.
TEST(KeyFromInputRecord, TellsKeyPressesFromEverythingElse) {
  constexpr DWORD altGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  INPUT_RECORD mouse{};
  mouse.EventType = MOUSE_EVENT;

  // Ctrl+C already carries character 3 and is expected as that byte, whereas Alt+c carries a plain
  // 'c' and must not pass for one. With AltGr the character decides: '@' is ASCII and gives a
  // byte, the euro sign 0x20AC does not.
  const std::vector<RecordCase> cases = {
      {"c pressed", keyRecord(true, 'C', L'c'), Key::ofByte('c')},
      {"c released", keyRecord(false, 'C', L'c'), std::nullopt},
      {"Shift+c", keyRecord(true, 'C', L'C', SHIFT_PRESSED), Key::ofByte('C')},
      {"Shift alone", keyRecord(true, VK_SHIFT, 0, SHIFT_PRESSED), std::nullopt},
      {"Ctrl alone", keyRecord(true, VK_CONTROL, 0, LEFT_CTRL_PRESSED), std::nullopt},
      {"Alt alone", keyRecord(true, VK_MENU, 0, LEFT_ALT_PRESSED), std::nullopt},
      {"Caps Lock", keyRecord(true, VK_CAPITAL, 0, CAPSLOCK_ON), std::nullopt},
      {"Num Lock", keyRecord(true, VK_NUMLOCK, 0, NUMLOCK_ON), std::nullopt},
      {"Scroll Lock", keyRecord(true, VK_SCROLL, 0), std::nullopt},
      {"Up arrow", keyRecord(true, VK_UP, 0, ENHANCED_KEY), Key::other()},
      {"F10", keyRecord(true, VK_F10, 0), Key::other()},
      {"Ctrl+F5", keyRecord(true, VK_F5, 0, LEFT_CTRL_PRESSED), Key::other()},
      {"Delete", keyRecord(true, VK_DELETE, 0, ENHANCED_KEY), Key::other()},
      {"Alt+c", keyRecord(true, 'C', L'c', LEFT_ALT_PRESSED), Key::other()},
      {"Right Alt+d without AltGr", keyRecord(true, 'D', L'd', RIGHT_ALT_PRESSED), Key::other()},
      {"AltGr+q typing @", keyRecord(true, 'Q', L'@', altGr), Key::ofByte('@')},
      {"Ctrl+Alt+e typing a euro sign", keyRecord(true, 'E', 0x20AC, altGr), Key::other()},
      {"Ctrl+C", keyRecord(true, 'C', 3, LEFT_CTRL_PRESSED), Key::ofByte(3)},
      {"Esc", keyRecord(true, VK_ESCAPE, 0x1B), Key::ofByte(0x1B)},
      {"Enter", keyRecord(true, VK_RETURN, L'\r'), Key::ofByte('\r')},
      {"Latin small y with diaeresis", keyRecord(true, 0, 0xFF), Key::other()},
      {"first half of an emoji", keyRecord(true, VK_PACKET, 0xD83D), Key::other()},
      {"second half of an emoji", keyRecord(true, VK_PACKET, 0xDE00), std::nullopt},
      {"focus change", focus, std::nullopt},
      {"mouse", mouse, std::nullopt},
  };
  for (const RecordCase& c : cases) {
    EXPECT_EQ(keyFromInputRecord(c.record), c.expected) << c.what;
  }
}

// The round trip alone would also pass if both directions made matching mistakes, so two results
// are compared with fixed bytes as well.
TEST(Utf8Conversion, RoundTripsAnyValidText) {
  // The empty text must convert to an empty string, not to a failure. U+1F3B5 takes two wchar_t
  // here, so it covers surrogate pairs.
  const std::vector<std::wstring> texts = {
      L"", L"rom.smc", L"C:\\ROMs\\r\u00f6m \u30d5\u30a1\u30a4\u30eb.smc", L"\U0001F3B5.smc"};
  for (const std::wstring& text : texts) {
    const std::optional<std::string> utf8 = utf8FromWide(text);
    // Stops the test before the dereference below, which needs a value.
    ASSERT_TRUE(utf8.has_value());
    EXPECT_EQ(wideFromUtf8(*utf8), text);
  }
  EXPECT_EQ(utf8FromWide(L"\u00e9"), std::string("\xc3\xa9"));
  EXPECT_EQ(utf8FromWide(L"\U0001F3B5"), std::string("\xf0\x9f\x8e\xb5"));
}

// Byte 0xFF occurs nowhere in UTF-8, 0xC3 announces a second byte that does not come, and 0xD800
// is a surrogate without its partner. Each must be refused as a whole, not replaced or dropped.
TEST(Utf8Conversion, RefusesInvalidText) {
  EXPECT_EQ(wideFromUtf8("r\xffm"), std::nullopt);
  EXPECT_EQ(wideFromUtf8("\xc3"), std::nullopt);
  // The array has no terminating zero, so the length 3 is passed along with it.
  const wchar_t loneSurrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'b'};
  EXPECT_EQ(utf8FromWide(std::wstring_view(loneSurrogate, 3)), std::nullopt);
}

// A console that hands out one chunk of UTF-16 per read, then nothing.
ConsoleUnitsRead unitsFromChunks(std::vector<std::wstring> chunks) {
  // The position lives in the lambda, hence `mutable`, and a copy of the callable goes on from its
  // own position. A chunk must fit into `units`, as it is copied whole without a check.
  return [chunks = std::move(chunks),
          next = std::size_t{0}](std::span<wchar_t> units) mutable -> std::size_t {
    if (next == chunks.size()) {
      return 0;
    }
    const std::wstring& chunk = chunks[next++];
    std::copy(chunk.begin(), chunk.end(), units.begin());
    return chunk.size();
  };
}

// What the fill hands on up to each of its ends of input, until the console
// has nothing more.
std::vector<std::string> bytesBetweenEnds(TokenReader::Fill fill, std::size_t bufferSize) {
  // A fill that returns 0 closes the current piece. For Ctrl+Z on the first line and then 2b, the
  // pieces become "", "2b\r\n" and some empty ones, which are dropped at the end.
  std::vector<unsigned char> buffer(bufferSize);
  std::vector<std::string> pieces(1);
  // One empty piece may be a real end of input, such as Ctrl+Z on the first line, so only two in a
  // row count as a used-up source. A piece with bytes in it sets the count back to 0.
  for (int emptyPieces = 0; emptyPieces < 2;) {
    const std::size_t got = fill(buffer);
    if (got == 0) {
      emptyPieces = pieces.back().empty() ? emptyPieces + 1 : 0;
      pieces.emplace_back();
      continue;
    }
    pieces.back().append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  // The ends of the used-up console are not the line's business.
  while (!pieces.empty() && pieces.back().empty()) {
    pieces.pop_back();
  }
  return pieces;
}

// Ctrl+Z ends the input only as the first character of a line, and takes the rest of that line
// with it. The next line is read as usual, so the input can end and go on again.
TEST(ConsoleLineFill, HandsOnTypedTextAsUtf8AndEndsTheInputAtCtrlZ) {
  struct Case {
    const char* what;
    std::vector<std::wstring> reads;
    std::vector<std::string> pieces;  // the bytes up to each end of input
  };
  // Some literals are split because a hex escape takes in all hex digits that follow: "\x1a"
  // directly before "1f" would be read as one long escape. The halves 0xD83C and 0xDFB5 together
  // make U+1F3B5, the four bytes F0 9F 8E B5, while a lone half becomes U+FFFD, the bytes EF BF
  // BD.
  const Case cases[] = {
      {"ASCII", {L"1f\r\n"}, {"1f\r\n"}},
      {"beyond ASCII", {L"\u00e9 \u20ac \u65e5\r\n"}, {"\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\r\n"}},
      {"a pair split across reads", {L"\xD83C", L"\xDFB5\r\n"}, {"\xF0\x9F\x8E\xB5\r\n"}},
      {"a half without its partner",
       {L"\xDFB5"
        L"7\r\n"},
       {"\xEF\xBF\xBD"
        "7\r\n"}},
      {"Ctrl+Z alone on a line", {L"\x1a\r\n", L"2b\r\n"}, {"", "2b\r\n"}},
      {"Ctrl+Z takes its line with it",
       {L"\x1a"
        L"1f\r\n",
        L"2b\r\n"},
       {"", "2b\r\n"}},
      {"Ctrl+Z after the first line of a read", {L"1f\r\n\x1a\r\n3c\r\n"}, {"1f\r\n", "3c\r\n"}},
      {"Ctrl+Z within a line is data", {L"1\x1a\r\n"}, {"1\x1a\r\n"}},
      {"Ctrl+Z after a blank is data", {L" \x1a\r\n"}, {" \x1a\r\n"}},
      {"Ctrl+Z where a long line goes on", {L"12", L"\x1a\r\n"}, {"12\x1a\r\n"}},
  };
  // With a buffer of one byte the euro sign needs three fills, so the fill has to keep the bytes
  // that did not fit for the next call.
  for (const std::size_t bufferSize : {1, 4096}) {
    for (const Case& c : cases) {
      EXPECT_EQ(bytesBetweenEnds(consoleLineFill(unitsFromChunks(c.reads)), bufferSize), c.pieces)
          << c.what << ", buffer of " << bufferSize;
    }
  }
}

// Unlike typed lines, this input ends at Ctrl+Z wherever it stands, even within a token, and stays
// ended. If reading went on after it, "2b\r\n" would show up as a second piece.
TEST(EndingAtEndOfFileCharacter, NothingFromTheFirstCtrlZOnIsRead) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"no Ctrl+Z", "1f\r\n2b\r\n", {"1f\r\n2b\r\n"}},
      {"appended by copy a+b", "1f\r\n2b\r\n\x1a", {"1f\r\n2b\r\n"}},
      {"text after it",
       "1f\r\n\x1a"
       "2b\r\n\x1a"
       "3c",
       {"1f\r\n"}},
      {"within a token",
       "1\x1a"
       "f",
       {"1"}},
      {"first",
       "\x1a"
       "1f",
       {}},
  };
  // The read size moves Ctrl+Z about within a read. With 3, "1f\r\n\x1a2b" arrives as "1f\r" and
  // "\n\x1a2", so bytes to keep and bytes to drop share one read.
  for (const std::size_t chunk : {1, 3, 4096}) {
    for (const std::size_t bufferSize : {1, 4096}) {
      for (const Case& c : cases) {
        EXPECT_EQ(
            bytesBetweenEnds(endingAtEndOfFileCharacter(testing::fillFromString(c.input, chunk)),
                             bufferSize),
            c.pieces)
            << c.what << ", reads of " << chunk << ", buffer of " << bufferSize;
      }
    }
  }
}

// Checks both sides of the handler: it restores the mode while a KeyInputMode is alive, and
// changes nothing once that object is gone.
TEST(KeyInputMode, TheControlHandlerGivesTheConsoleItsModeBack) {
  // CONIN$ names the console's input even when standard input is redirected. Setting the mode
  // needs write access, reading it needs read access.
  const Handle input(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
  DWORD own = 0;
  if (!input.valid() || GetConsoleMode(input.get(), &own) == FALSE) {
    GTEST_SKIP() << "the test runs without a console";
  }
  const auto mode = [&input] {
    DWORD now = 0;
    GetConsoleMode(input.get(), &now);
    return now;
  };
  // The system calls the handler on a thread of its own.
  const auto controlEvent = [](DWORD event) {
    BOOL handled = TRUE;
    // The join makes the call finish before `handled` is read, and keeps the captured reference
    // valid.
    std::thread([&handled, event] { handled = restoreConsoleModeOnControlEvent(event); }).join();
    return handled;
  };
  {
    const KeyInputMode keyMode(input.get());
    ASSERT_TRUE(keyMode.active());
    // Without a changed mode, the comparison after the control event would hold even if the
    // handler did nothing.
    ASSERT_NE(mode(), own);
    // FALSE: the default action, ending the process, follows.
    EXPECT_EQ(controlEvent(CTRL_BREAK_EVENT), FALSE);
    EXPECT_EQ(mode(), own);
  }
  // With no key being read the handler leaves the console alone.
  const DWORD other = own ^ ENABLE_ECHO_INPUT;
  ASSERT_NE(SetConsoleMode(input.get(), other), FALSE);
  EXPECT_EQ(controlEvent(CTRL_CLOSE_EVENT), FALSE);
  EXPECT_EQ(mode(), other);
  // The test changed the mode itself just above, so it has to put it back for whoever uses the
  // console next.
  SetConsoleMode(input.get(), own);
}

// A directory of its own in the temporary folder, removed with what it holds.
class TemporaryFolder {
 public:
  // The process id keeps test runs going on at the same time apart, and the tick count keeps
  // folders of one process apart. GetTempPathW ends its path with a backslash, so none is added.
  TemporaryFolder() {
    wchar_t base[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, base);
    path_ = std::wstring(base) + L"cuepick-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount64());
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  // The files go first because RemoveDirectoryW removes only empty directories. DeleteFileW
  // refuses read-only files, so the attributes are reset before it. Only files made through file()
  // are known here; one that a test renames must be deleted by that test.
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
    // Share mode 0 keeps others out while the file is written. The handle is local, so it is gone
    // when the caller gets the path and opens the file.
    const Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!content.empty()) {
      WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    }
    files_.push_back(path);
    return path;
  }

 private:
  std::wstring path_;
  std::vector<std::wstring> files_;
};

std::string contentOf(const std::wstring& path) {
  // Sharing for writing as well lets this open succeed while another handle with write access is
  // still open on the file.
  const Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string content;
  char buffer[65536];
  DWORD got = 0;
  // At the end of the file ReadFile succeeds with 0 bytes, so both conditions are needed. The
  // bytes are appended by count, which keeps zeros in the content.
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) != FALSE && got > 0) {
    content.append(buffer, got);
  }
  return content;
}

// value() throws if the path is no valid UTF-16, so a bad test path ends the test instead of
// opening some other name.
std::string utf8(const std::wstring& path) {
  return utf8FromWide(path).value();
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // Neighbouring bytes differ by 7 modulo 256, and the sequence repeats only after 256 bytes, so
    // a byte written at a nearby wrong offset shows up in a comparison.
    bytes[i] = static_cast<char>(i * 7 + 3);
  }
  return bytes;
}

// Wine takes write access for a patch by reopening the file under the name
// it was opened with, not from the open file, so after a rename, and for a
// device without a file behind it, the patch fails there and changes nothing.
bool reopensByName() {
  // Wine's ntdll exports this function and that of Windows does not, so its presence tells the two
  // apart.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(WindowsRomImage, ChangesExactlyTheByteAtTheOffset) {
  TemporaryFolder folder;
  const std::string before = pattern(4096);
  const std::wstring path = folder.file(L"r\u00f6m \u30d5\u30a1\u30a4\u30eb.smc", before);

  const std::unique_ptr<RomImage> rom = openRomImage(utf8(path));
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(contentOf(path), before) << "opening changed the file";
  // Offset 1000 holds 7003 modulo 256, that is 0x5B, at first, so each of the three values is a
  // visible change. The expected content is built anew from `before` each time, since each write
  // replaces the last.
  for (const std::uint8_t value : {std::uint8_t{0x1F}, std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    ASSERT_TRUE(rom->writeByte(1000, value));
    // The byte is with the system already: another reader sees it.
    std::string expected = before;
    expected[1000] = static_cast<char>(value);
    EXPECT_EQ(contentOf(path), expected);
  }
  ASSERT_TRUE(rom->writeByte(0, 0x1A));  // '\x1a' and '\n' travel untranslated
  ASSERT_TRUE(rom->writeByte(1, '\n'));
  const std::string after = contentOf(path);
  EXPECT_EQ(after.substr(0, 2), "\x1a\n");
  EXPECT_EQ(after.size(), before.size());
}

TEST(WindowsRomImage, GrowsAShortFileToOnePastTheOffset) {
  TemporaryFolder folder;
  const std::wstring path = folder.file(L"short.smc", "abc");
  const std::unique_ptr<RomImage> rom = openRomImage(utf8(path));
  ASSERT_NE(rom, nullptr);
  ASSERT_TRUE(rom->writeByte(318923, 0x42));
  const std::string after = contentOf(path);
  // The size is the offset plus one: 318923 + 1. The search from index 3 on finds its first
  // nonzero byte at 318923, which proves that the gap reads as zeros.
  ASSERT_EQ(after.size(), 318924u);
  EXPECT_EQ(after.substr(0, 3), "abc");
  EXPECT_EQ(after.find_first_not_of('\0', 3), 318923u);
  EXPECT_EQ(after[318923], '\x42');
}

// NUL takes the byte and, being no file on a disk, has nothing to flush.
TEST(WindowsRomImage, DeviceWithNothingToFlushTakesTheByte) {
  const std::unique_ptr<RomImage> rom = openRomImage("NUL");
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(rom->writeByte(62713, 0x1F), !reopensByName());
}

TEST(WindowsRomImage, OpensOnlyExistingWritableFiles) {
  TemporaryFolder folder;
  EXPECT_EQ(openRomImage(utf8(folder.path() + L"\\missing.smc")), nullptr);
  EXPECT_EQ(openRomImage(utf8(folder.path())), nullptr) << "a directory";
  EXPECT_EQ(openRomImage(""), nullptr);
  EXPECT_EQ(openRomImage("r\xffm.smc"), nullptr) << "no valid UTF-8";

  // A file another program holds open without sharing it.
  const std::wstring path = folder.file(L"held.smc", "x");
  // Share mode 0 makes any further open of the file fail until this handle is closed. It must
  // therefore be open before openRomImage is tried.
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

  // This open asks for write access, so it succeeds only if the image's own handle shares writing.
  const Handle other(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(other.valid());
  ASSERT_TRUE(rom->writeByte(1, 'X'));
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
    // Windows refuses an open that does not share writing while another handle has write access.
    // That this one succeeds shows that the waiting image holds none.
    const Handle reader(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader.valid()) << "error " << GetLastError();
    EXPECT_FALSE(rom->writeByte(1, 'X'));
    EXPECT_EQ(contentOf(path), "abcd");
  }
  // The same image object is used again, so a failed patch must leave it usable.
  ASSERT_TRUE(rom->writeByte(1, 'X'));
  EXPECT_EQ(contentOf(path), "aXcd");
}

TEST(WindowsRomImage, LetsOtherProgramsRenameAndDeleteTheOpenFile) {
  TemporaryFolder folder;
  const std::wstring path = folder.file(L"rom.smc", "abcd");
  const std::wstring renamed = folder.path() + L"\\renamed.smc";
  const std::unique_ptr<RomImage> rom = openRomImage(utf8(path));
  ASSERT_NE(rom, nullptr);

  // Renaming, like the deletion below, needs an open handle that shares deleting, or Windows
  // reports a sharing violation.
  ASSERT_NE(MoveFileExW(path.c_str(), renamed.c_str(), 0), FALSE) << "error " << GetLastError();
  // The open file is the renamed one.
  ASSERT_EQ(rom->writeByte(2, 'Y'), !reopensByName());
  EXPECT_EQ(contentOf(renamed), reopensByName() ? "abcd" : "abYd");
  // The folder knows the file only by its old name, so the renamed one is deleted here. `rom` is
  // declared after `folder` and thus destroyed before it, ahead of the removal of the directory.
  EXPECT_NE(DeleteFileW(renamed.c_str()), FALSE) << "error " << GetLastError();
}

}  // namespace
}  // namespace cuepick
