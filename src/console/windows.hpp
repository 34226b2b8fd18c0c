#pragma once

// The console and the ROM image in a Windows console.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "console.hpp"
#include "token_reader.hpp"

namespace cuepick {

// What one console input record means for the menu: nothing for records that
// are no key press (releases, Shift, Ctrl, Alt, the lock keys alone, focus and
// mouse events), otherwise the key. A key without a character, and an Alt
// combination, is one key of kind Other; AltGr (Ctrl+Alt) characters are
// ordinary characters.
std::optional<Key> keyFromInputRecord(const INPUT_RECORD& record);

// Conversions between the UTF-16 of the Windows API and the program's UTF-8;
// nothing when the text is not valid in its encoding.
std::optional<std::string> utf8FromWide(std::wstring_view wide);
std::optional<std::wstring> wideFromUtf8(std::string_view utf8);

// Reads UTF-16 code units typed at the console into the span: how many it
// stored, 0 when the console cannot be read.
using ConsoleUnitsRead = std::function<std::size_t(std::span<wchar_t>)>;

// Lines typed at the console, as UTF-8 bytes for the token reader, so that a
// key writes the same byte whatever the console's code page. A line that
// starts with Ctrl+Z (the character 26) is the end of the input, as the C
// runtime has it; the rest of that line goes with it.
TokenReader::Fill consoleLineFill(ConsoleUnitsRead read);

// A redirected text input (a file or a pipe) ends at its first character 26
// (Ctrl+Z), the end mark that `copy a+b` appends, as the C runtime's text
// mode reads it; nothing after it is read.
TokenReader::Fill endingAtEndOfFileCharacter(TokenReader::Fill source);

// The console control handler (Ctrl+Break, Ctrl+C, the window closed): gives
// the console input its own mode back if a key was being read, then lets the
// default action end the process.
BOOL WINAPI restoreConsoleModeOnControlEvent(DWORD event);

// Owns one kernel handle.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle();

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The console input in the mode a single key press is read in, for as long
// as the object lives: Ctrl+C is a key, not a signal, and keys arrive as key
// records rather than as terminal sequences. The console's own mode comes
// back when the object goes, and also when the process is ended meanwhile by
// a console control event.
class KeyInputMode {
 public:
  explicit KeyInputMode(HANDLE consoleInput);
  KeyInputMode(const KeyInputMode&) = delete;
  KeyInputMode& operator=(const KeyInputMode&) = delete;
  ~KeyInputMode();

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

  void write(std::string_view text) override;
  void writeError(std::string_view text) override;
  void clearScreen() override;
  Key readKey() override;
  std::optional<HexEntry> readToken() override;
  // No other process attached to the console: none started cuepick from it.
  bool ownsWindow() const override;

 private:
  Handle consoleInput_;
  HANDLE output_;
  HANDLE error_;
  // The colours of the screen at start-up; nothing when standard output is
  // not a console.
  std::optional<WORD> startAttributes_;
  TokenReader input_;
};

class WindowsRomImage final : public RomImage {
 public:
  explicit WindowsRomImage(Handle file) : file_(std::move(file)) {}
  bool writeByte(std::uint32_t offset, std::uint8_t value) override;

 private:
  Handle file_;
};

}  // namespace cuepick
