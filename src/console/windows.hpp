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

#include "console.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/text_conversion.hpp"
#include "platform/windows/windows_api.hpp"
#include "screen_output.hpp"
#include "token_reader.hpp"

namespace cuepick {

// What one console input record means for the menu: nothing for records that
// are no key press (releases, Shift, Ctrl, Alt, the lock keys alone, focus and
// mouse events), otherwise the key. A key without a character, and an Alt
// combination, is one key of kind Other; AltGr (Ctrl+Alt) characters are
// ordinary characters.
std::optional<Key> keyFromInputRecord(const INPUT_RECORD& record);

// The console control handler (Ctrl+Break, Ctrl+C, the window closed): gives
// the console input its own mode back if a key was being read, then lets the
// default action end the process.
BOOL WINAPI restoreConsoleModeOnControlEvent(DWORD event);

// The console input in the mode a single key press is read in, for as long
// as the object lives: Ctrl+C is a key, not a signal, and keys arrive as key
// records rather than as terminal sequences. The console's own mode comes
// back when the object goes, and also when the process is ended meanwhile by
// a console control event.
class KeyMode {
 public:
  explicit KeyMode(HANDLE consoleInput);
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;
  ~KeyMode();

  bool active() const { return active_; }

 private:
  HANDLE input_;
  DWORD own_ = 0;
  bool active_ = false;
};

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
