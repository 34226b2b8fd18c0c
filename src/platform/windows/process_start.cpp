// The start of a Windows process: its control handler, its command line and
// its console.

// clang-format off
// <windows.h> first: the shell's header needs it.
#include "platform/windows/windows_api.hpp"
#include <shellapi.h>
// clang-format on

#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/terminal_console.hpp"
#include "platform/windows/console_port.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/raw_mode.hpp"
#include "platform/windows/text_conversion.hpp"

namespace cuepick {
namespace {

// Frees what CommandLineToArgvW returned.
struct LocalMemoryDeleter {
  void operator()(LPWSTR* memory) const { LocalFree(memory); }
};

}  // namespace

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
  // Its screen, where the prompt's line is drawn.
  Handle consoleOutput(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
  return std::make_unique<TerminalConsole>(std::make_unique<WindowsConsolePort>(
      std::move(consoleInput), std::move(consoleOutput), GetStdHandle(STD_INPUT_HANDLE),
      GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)));
}

}  // namespace cuepick
