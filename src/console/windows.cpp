#include "windows.hpp"

#include <shellapi.h>

#include <algorithm>
#include <limits>

namespace cuepick {
namespace {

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

// Standard input for the token reader, as bytes without any translation of
// line ends. A console delivers one edited line per read, so keys typed after
// that line stay in the console for the menu.
TokenReader::Fill standardInputFill(HANDLE input) {
  return [input](std::span<unsigned char> buffer) -> std::size_t {
    if (input == nullptr || input == INVALID_HANDLE_VALUE) {
      return 0;
    }
    const DWORD wanted =
        static_cast<DWORD>(std::min<std::size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    // End of a pipe is a failure with ERROR_BROKEN_PIPE; end of a file is a
    // read of 0 bytes. Both end the input, like any other failure.
    if (ReadFile(input, buffer.data(), wanted, &got, nullptr) == FALSE) {
      return 0;
    }
    return got;
  };
}

// Frees what CommandLineToArgvW returned.
struct LocalMemoryDeleter {
  void operator()(LPWSTR* memory) const { LocalFree(memory); }
};

}  // namespace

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
  if (SetConsoleMode(input_, keyMode) == FALSE) {
    return;
  }
  active_ = true;
}

KeyInputMode::~KeyInputMode() {
  if (active_) {
    SetConsoleMode(input_, own_);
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

bool WindowsRomImage::writeByte(std::uint32_t offset, std::uint8_t value) {
  // A positioned write: the offset travels with the request, so no earlier
  // file position can send the byte elsewhere, and nothing is buffered in the
  // process once it returns.
  OVERLAPPED at{};
  at.Offset = offset;
  at.OffsetHigh = 0;
  DWORD written = 0;
  if (WriteFile(file_.get(), &value, 1, &written, &at) == FALSE || written != 1) {
    return false;
  }
  // On the storage before the menu comes back, so that switching off right
  // after a patch cannot lose it. A device given as the image (NUL, say)
  // holds nothing to flush and may refuse; only a file on a disk counts.
  return FlushFileBuffers(file_.get()) != FALSE || GetFileType(file_.get()) != FILE_TYPE_DISK;
}

void prepareProcess() {
  // Windows gives the process its standard handles as they are and has no
  // signals to arrange: a missing standard handle only makes writes to it
  // fail, it can never be the ROM image.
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
  // OPEN_EXISTING: never created or truncated. Shared for reading and writing
  // so that an emulator or editor holding the file keeps working. A directory
  // or a read-only file fails here.
  Handle file(CreateFileW(widePath->c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    return nullptr;
  }
  return std::make_unique<WindowsRomImage>(std::move(file));
}

}  // namespace cuepick
