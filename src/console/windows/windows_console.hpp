#pragma once

// The console of a Windows console program.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.hpp"
#include "console/screen_output.hpp"
#include "console/token_reader.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/windows_api.hpp"

namespace cuepick {

class WindowsConsole final : public Console {
 public:
  // `consoleInput` is where keys come from (CONIN$, or an invalid handle when
  // the process has no console); the others are the standard handles.
  WindowsConsole(Handle consoleInput, HANDLE input, HANDLE output, HANDLE error);
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;
  ~WindowsConsole() override;

  void write(std::string_view text) override;
  void writeError(std::string_view text) override;
  void clearScreen() override;
  Key readKey() override;
  std::optional<TokenStart> readToken() override;
  // No other process attached to the console: none started cuepick from it.
  bool ownsWindow() const override;

 private:
  // Output is written out in one piece before every wait for input, so that
  // a screen (menu, prompt) reaches the console in a single write.
  void flushOutput();

  Handle consoleInput_;
  HANDLE output_;
  HANDLE error_;
  // The colours of the screen at start-up; nothing when standard output is
  // not a console.
  std::optional<WORD> startAttributes_;
  ScreenOutput screenOutput_;
  TokenReader input_;
};

}  // namespace cuepick
