#include "windows.hpp"

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <vector>

#include "input_decoding.hpp"

namespace cuepick {
namespace {

// What the console control handler needs to give the console input its own
// mode back. Set only by KeyInputMode; the handler runs on a thread of its
// own, so `active` is stored last and read first.
struct SavedConsoleMode {
  std::atomic<HANDLE> input{INVALID_HANDLE_VALUE};
  std::atomic<DWORD> mode{0};
  std::atomic<bool> active{false};
};
SavedConsoleMode savedConsoleMode;

// Ctrl+Z: at the start of a console line it ends the input.
constexpr wchar_t kEndOfInputKey = 0x1A;
// The same character as a byte of a redirected input.
constexpr unsigned char kEndOfFileCharacter = 0x1A;

// Shared for reading, writing and deleting, so that an emulator or editor
// holding the ROM image keeps working and another program may rename,
// replace or delete it, as on POSIX.
constexpr DWORD kRomSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isModifierOrLockKey(WORD virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

bool writeAll(HANDLE handle, std::string_view text) {
  while (!text.empty()) {
    const DWORD wanted =
        static_cast<DWORD>(std::min<std::size_t>(text.size(), std::numeric_limits<DWORD>::max()));
    DWORD written = 0;
    if (WriteFile(handle, text.data(), wanted, &written, nullptr) == FALSE || written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

std::optional<WORD> screenAttributes(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output, &info) == FALSE) {
    return std::nullopt;
  }
  return info.wAttributes;
}

DWORD shortLength(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
}

class ConsoleLineFill {
 public:
  explicit ConsoleLineFill(ConsoleUnitsRead read) : read_(std::move(read)) {}

  std::size_t operator()(std::span<unsigned char> buffer) {
    for (;;) {
      if (next_ < bytes_.size()) {
        const std::size_t count = std::min(buffer.size(), bytes_.size() - next_);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(next_), count, buffer.begin());
        next_ += count;
        return count;
      }
      bytes_.clear();
      next_ = 0;
      if (nextUnit_ == units_.size() && !readUnits()) {
        return 0;
      }
      while (nextUnit_ < units_.size() && bytes_.size() < buffer.size()) {
        const wchar_t unit = units_[nextUnit_];
        if (droppingLine_) {
          ++nextUnit_;
          droppingLine_ = unit != L'\n';
          atLineStart_ = !droppingLine_;
          continue;
        }
        if (atLineStart_ && unit == kEndOfInputKey) {
          if (!bytes_.empty()) {
            break;  // the bytes before it first
          }
          ++nextUnit_;
          droppingLine_ = true;
          return 0;
        }
        ++nextUnit_;
        atLineStart_ = unit == L'\n';
        utf8_.put(static_cast<char16_t>(unit), bytes_);
      }
    }
  }

 private:
  static constexpr std::size_t kUnitsPerRead = 1024;

  bool readUnits() {
    units_.resize(kUnitsPerRead);
    const std::size_t got = std::min(read_(units_), units_.size());
    units_.resize(got);
    nextUnit_ = 0;
    return got != 0;
  }

  ConsoleUnitsRead read_;
  // Units read but not yet turned into bytes, from `nextUnit_`.
  std::vector<wchar_t> units_;
  std::size_t nextUnit_ = 0;
  Utf16ToUtf8 utf8_;
  // Bytes not yet handed on, from `next_`.
  std::vector<unsigned char> bytes_;
  std::size_t next_ = 0;
  bool atLineStart_ = true;
  // The rest of a line that began with Ctrl+Z.
  bool droppingLine_ = false;
};

// Standard input for the token reader. A console delivers one edited line
// per read, so keys typed after that line stay in the console for the menu;
// it is read as UTF-16. A file or a pipe is read as bytes without any
// translation of line ends.
TokenReader::Fill standardInputFill(HANDLE input) {
  DWORD mode = 0;
  if (input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != FALSE) {
    return decodingByteOrderMark(consoleLineFill([input](std::span<wchar_t> units) -> std::size_t {
      DWORD got = 0;
      if (ReadConsoleW(input, units.data(), shortLength(units.size()), &got, nullptr) == FALSE) {
        return 0;
      }
      return got;
    }));
  }
  return endingAtEndOfFileCharacter(
      decodingByteOrderMark([input](std::span<unsigned char> buffer) -> std::size_t {
        if (input == nullptr || input == INVALID_HANDLE_VALUE) {
          return 0;
        }
        DWORD got = 0;
        // End of a pipe is a failure with ERROR_BROKEN_PIPE; end of a file is a
        // read of 0 bytes. Both end the input, like any other failure.
        if (ReadFile(input, buffer.data(), shortLength(buffer.size()), &got, nullptr) == FALSE) {
          return 0;
        }
        return got;
      }));
}

// Frees what CommandLineToArgvW returned.
struct LocalMemoryDeleter {
  void operator()(LPWSTR* memory) const { LocalFree(memory); }
};

}  // namespace

TokenReader::Fill consoleLineFill(ConsoleUnitsRead read) {
  return ConsoleLineFill(std::move(read));
}

TokenReader::Fill endingAtEndOfFileCharacter(TokenReader::Fill source) {
  return [source = std::move(source),
          ended = false](std::span<unsigned char> buffer) mutable -> std::size_t {
    if (ended) {
      return 0;
    }
    const std::size_t got = std::min(source(buffer), buffer.size());
    const auto end = std::find(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got),
                               kEndOfFileCharacter);
    if (end == buffer.begin() + static_cast<std::ptrdiff_t>(got)) {
      return got;
    }
    ended = true;
    return static_cast<std::size_t>(end - buffer.begin());
  };
}

BOOL WINAPI restoreConsoleModeOnControlEvent(DWORD /*event*/) {
  if (savedConsoleMode.active.load(std::memory_order_acquire)) {
    SetConsoleMode(savedConsoleMode.input.load(std::memory_order_relaxed),
                   savedConsoleMode.mode.load(std::memory_order_relaxed));
  }
  return FALSE;
}

std::optional<Key> keyFromInputRecord(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT) {
    return std::nullopt;
  }
  const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
  if (event.bKeyDown == FALSE || isModifierOrLockKey(event.wVirtualKeyCode)) {
    return std::nullopt;
  }

  const wchar_t character = event.uChar.UnicodeChar;
  if (character == 0) {
    // Cursor, function, editing keys: no character, so never a menu letter.
    return Key::other();
  }
  const DWORD state = event.dwControlKeyState;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  if (alt && !ctrl) {
    // Alt+C carries the character c; it must not open slot C. AltGr is
    // reported as Ctrl+Alt and types an ordinary character.
    return Key::other();
  }
  if (character >= 0xDC00 && character <= 0xDFFF) {
    // The second half of a character beyond U+FFFF arrives as a record of
    // its own; the first half already was the key press.
    return std::nullopt;
  }
  if (character > 0x7F) {
    return Key::other();
  }
  return Key::ofByte(static_cast<unsigned char>(character));
}

std::optional<std::string> utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) {
    return std::string();
  }
  if (wide.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  const int wideLength = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), wideLength,
                                         nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return std::nullopt;
  }
  std::string utf8(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), wideLength, utf8.data(),
                          length, nullptr, nullptr) != length) {
    return std::nullopt;
  }
  return utf8;
}

std::optional<std::wstring> wideFromUtf8(std::string_view utf8) {
  if (utf8.empty()) {
    return std::wstring();
  }
  if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  const int utf8Length = static_cast<int>(utf8.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), utf8Length, nullptr, 0);
  if (length <= 0) {
    return std::nullopt;
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), utf8Length, wide.data(),
                          length) != length) {
    return std::nullopt;
  }
  return wide;
}

Handle& Handle::operator=(Handle&& other) noexcept {
  if (this != &other) {
    if (valid()) {
      CloseHandle(handle_);
    }
    handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
  }
  return *this;
}

Handle::~Handle() {
  if (valid()) {
    CloseHandle(handle_);
  }
}

KeyInputMode::KeyInputMode(HANDLE consoleInput) : input_(consoleInput) {
  if (GetConsoleMode(input_, &own_) == FALSE) {
    return;
  }
  // Without processed input Ctrl+C is a key record, not the end of the
  // program; without terminal input a cursor key is one record, not an escape
  // sequence whose last byte would read as a letter.
  const DWORD keyMode =
      own_ & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
  savedConsoleMode.input.store(input_, std::memory_order_relaxed);
  savedConsoleMode.mode.store(own_, std::memory_order_relaxed);
  savedConsoleMode.active.store(true, std::memory_order_release);
  if (SetConsoleMode(input_, keyMode) == FALSE) {
    savedConsoleMode.active.store(false, std::memory_order_release);
    return;
  }
  active_ = true;
}

KeyInputMode::~KeyInputMode() {
  if (active_) {
    SetConsoleMode(input_, own_);
    savedConsoleMode.active.store(false, std::memory_order_release);
  }
}

WindowsConsole::WindowsConsole(Handle consoleInput, HANDLE input, HANDLE output, HANDLE error)
    : consoleInput_(std::move(consoleInput)),
      output_(output),
      error_(error),
      startAttributes_(screenAttributes(output)),
      input_(standardInputFill(input)) {}

void WindowsConsole::write(std::string_view text) {
  writeAll(output_, text);
}

void WindowsConsole::writeError(std::string_view text) {
  writeAll(error_, text);
}

void WindowsConsole::clearScreen() {
  if (!startAttributes_) {
    return;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info) == FALSE) {
    return;
  }
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  const COORD home{0, 0};
  DWORD done = 0;
  FillConsoleOutputCharacterW(output_, L' ', cells, home, &done);
  FillConsoleOutputAttribute(output_, *startAttributes_, cells, home, &done);
  SetConsoleCursorPosition(output_, home);
}

Key WindowsConsole::readKey() {
  if (!consoleInput_.valid()) {
    return Key::failed();
  }
  const KeyInputMode keyMode(consoleInput_.get());
  if (!keyMode.active()) {
    return Key::failed();
  }
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    // The call waits for at least one record; none at all means the console
    // is gone.
    if (ReadConsoleInputW(consoleInput_.get(), &record, 1, &got) == FALSE || got == 0) {
      return Key::failed();
    }
    if (const std::optional<Key> key = keyFromInputRecord(record)) {
      return *key;
    }
  }
}

std::optional<HexEntry> WindowsConsole::readToken() {
  return input_.readToken();
}

bool WindowsConsole::ownsWindow() const {
  // Room for two: whether a second process is there is all that matters.
  std::array<DWORD, 2> processes{};
  return GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 1;
}

bool WindowsRomImage::writeByte(std::uint32_t offset, std::uint8_t value) {
  // Write access for this one patch, taken from the handle held open so that
  // it reaches the same file even after a rename; another program holding the
  // file without sharing writes makes this fail like any failed write.
  const Handle writable(ReOpenFile(file_.get(), GENERIC_WRITE, kRomSharing, 0));
  if (!writable.valid()) {
    return false;
  }
  // A positioned write: the offset travels with the request, so no earlier
  // file position can send the byte elsewhere, and nothing is buffered in the
  // process once it returns.
  OVERLAPPED at{};
  at.Offset = offset;
  at.OffsetHigh = 0;
  DWORD written = 0;
  if (WriteFile(writable.get(), &value, 1, &written, &at) == FALSE || written != 1) {
    return false;
  }
  // On the storage before the menu comes back, so that switching off right
  // after a patch cannot lose it. A device given as the image (NUL, say)
  // holds nothing to flush and may refuse; only a file on a disk counts.
  return FlushFileBuffers(writable.get()) != FALSE || GetFileType(writable.get()) != FILE_TYPE_DISK;
}

void prepareProcess() {
  // Windows gives the process its standard handles as they are: a missing
  // standard handle only makes writes to it fail, it can never be the ROM
  // image. Ctrl+Break and a closed window end the process from another
  // thread; the handler gives the console its mode back first.
  SetConsoleCtrlHandler(restoreConsoleModeOnControlEvent, TRUE);
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  // The command line in UTF-16, so that any file name works, not only those
  // of the current code page.
  int count = 0;
  const std::unique_ptr<LPWSTR, LocalMemoryDeleter> wide(
      CommandLineToArgvW(GetCommandLineW(), &count));
  if (!wide) {
    return {argv, argv + argc};
  }
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // An argument that is no valid UTF-16 names no file that can be opened.
    arguments.push_back(utf8FromWide(wide.get()[i]).value_or(std::string()));
  }
  return arguments;
}

std::unique_ptr<Console> openConsole() {
  // The console's own input, even when standard input is redirected.
  Handle consoleInput(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
  return std::make_unique<WindowsConsole>(std::move(consoleInput), GetStdHandle(STD_INPUT_HANDLE),
                                          GetStdHandle(STD_OUTPUT_HANDLE),
                                          GetStdHandle(STD_ERROR_HANDLE));
}

std::unique_ptr<RomImage> openRomImage(const std::string& path) {
  const std::optional<std::wstring> widePath = wideFromUtf8(path);
  if (!widePath || widePath->empty()) {
    return nullptr;
  }
  // OPEN_EXISTING: never created or truncated. The handle kept has read
  // access alone, so that a program that shares the file for reading only
  // can open it while cuepick waits; write access is taken at start-up only
  // to learn that it can be, so a directory or a read-only file fails here.
  Handle file(CreateFileW(widePath->c_str(), GENERIC_READ, kRomSharing, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    return nullptr;
  }
  const Handle writable(CreateFileW(widePath->c_str(), GENERIC_READ | GENERIC_WRITE, kRomSharing,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!writable.valid()) {
    return nullptr;
  }
  return std::make_unique<WindowsRomImage>(std::move(file));
}

}  // namespace cuepick
