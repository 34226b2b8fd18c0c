#include "console/windows/windows_console.hpp"

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "console/console_line.hpp"
#include "console/input_decoding.hpp"
#include "console/windows/key_mode.hpp"
#include "console/windows/key_records.hpp"
#include "platform/windows/text_conversion.hpp"

namespace cuepick {
namespace {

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

// Standard input for the token reader. A console delivers one edited line
// per read, so keys typed after that line stay in the console for the menu;
// it is read as UTF-16. A file or a pipe is read as bytes without any
// translation of line ends.
TokenReader::Fill standardInputFill(HANDLE input) {
  DWORD mode = 0;
  if (input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != FALSE) {
    return decodingByteOrderMark(consoleLineFill(
        [input, wide = std::vector<wchar_t>()](std::span<char16_t> units) mutable -> std::size_t {
          wide.resize(units.size());
          DWORD got = 0;
          if (ReadConsoleW(input, wide.data(), shortLength(wide.size()), &got, nullptr) == FALSE) {
            return 0;
          }
          const std::size_t stored = std::min<std::size_t>(got, units.size());
          std::copy_n(wide.begin(), stored, units.begin());
          return stored;
        }));
  }
  // The end mark is looked for in the decoded text, so a 0x1A byte within a
  // UTF-16 character ends nothing.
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

WindowsConsole::WindowsConsole(Handle consoleInput, HANDLE input, HANDLE output, HANDLE error)
    : consoleInput_(std::move(consoleInput)),
      output_(output),
      error_(error),
      startAttributes_(screenAttributes(output)),
      screenOutput_(startAttributes_.has_value()),
      input_(standardInputFill(input)) {}

WindowsConsole::~WindowsConsole() {
  flushOutput();
}

void WindowsConsole::flushOutput() {
  if (screenOutput_.hasPending()) {
    writeAll(output_, screenOutput_.takePending());
  }
}

void WindowsConsole::write(std::string_view text) {
  screenOutput_.add(text);
}

void WindowsConsole::writeError(std::string_view text) {
  flushOutput();
  writeAll(error_, text);
}

void WindowsConsole::clearScreen() {
  if (!startAttributes_) {
    return;
  }
  // The console is cleared by calls of its own, after what came before.
  flushOutput();
  screenOutput_.clear();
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
  flushOutput();
  if (!consoleInput_.valid()) {
    return Key::failed();
  }
  const KeyMode keyMode(consoleInput_.get());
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

std::optional<TokenStart> WindowsConsole::readToken() {
  flushOutput();
  return input_.readToken();
}

bool WindowsConsole::ownsWindow() const {
  // Room for two: whether a second process is there is all that matters.
  std::array<DWORD, 2> processes{};
  return GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 1;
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
