#include "windows.hpp"

#include <shellapi.h>

#include <algorithm>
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
  return decodingByteOrderMark([input](std::span<unsigned char> buffer) -> std::size_t {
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
  });
}

// Frees what CommandLineToArgvW returned.
struct LocalMemoryDeleter {
  void operator()(LPWSTR* memory) const { LocalFree(memory); }
};

}  // namespace

TokenReader::Fill consoleLineFill(ConsoleUnitsRead read) {
  return ConsoleLineFill(std::move(read));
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

}  // namespace cuepick
