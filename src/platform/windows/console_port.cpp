#include "platform/windows/console_port.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "console/console_line.hpp"
#include "console/echo_steps.hpp"
#include "console/input_decoding.hpp"
#include "console/terminal_console.hpp"
#include "platform/windows/key_records.hpp"
#include "platform/windows/raw_mode.hpp"
#include "platform/windows/text_conversion.hpp"
#include "platform/windows/watched_read.hpp"

namespace cuepick {
namespace {

bool writeAll(HANDLE handle, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (WriteFile(handle, text.data(), shortLength(text.size()), &written, nullptr) == FALSE ||
        written == 0) {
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

// The Windows console's own conventions at its prompt: Backspace erases the
// character before the cursor, Esc clears the line, Ctrl+C interrupts.
LineEditingKeys consoleLineEditingKeys() {
  LineEditingKeys keys;
  keys.erase = 0x08;
  keys.kill = 0x1B;
  keys.interrupt = 0x03;
  keys.utf8 = true;
  return keys;
}

bool writeConsoleText(HANDLE console, std::string_view text) {
  const std::optional<std::wstring> wide = wideFromUtf8(text);
  if (!wide) {
    return false;
  }
  std::wstring_view rest = *wide;
  while (!rest.empty()) {
    DWORD written = 0;
    if (WriteConsoleW(console, rest.data(), shortLength(rest.size()), &written, nullptr) == FALSE ||
        written == 0) {
      return false;
    }
    rest.remove_prefix(written);
  }
  return true;
}

// Moves the cursor or blanks the screen below it, as the step asks.
void moveOrErase(HANDLE console, const EchoStep& step) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(console, &info) == FALSE) {
    return;
  }
  const int x = info.dwCursorPosition.X;
  const int y = info.dwCursorPosition.Y;
  const auto within = [](int value, int size) {
    return static_cast<SHORT>(std::clamp(value, 0, std::max(size - 1, 0)));
  };
  switch (step.kind) {
    case EchoStep::Kind::CursorUp:
      SetConsoleCursorPosition(
          console, COORD{info.dwCursorPosition.X, within(y - step.count, info.dwSize.Y)});
      break;
    case EchoStep::Kind::CursorDown:
      SetConsoleCursorPosition(
          console, COORD{info.dwCursorPosition.X, within(y + step.count, info.dwSize.Y)});
      break;
    case EchoStep::Kind::CursorRight:
      SetConsoleCursorPosition(
          console, COORD{within(x + step.count, info.dwSize.X), info.dwCursorPosition.Y});
      break;
    case EchoStep::Kind::EraseBelow: {
      const DWORD cells =
          static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y - y) -
          static_cast<DWORD>(x);
      DWORD done = 0;
      FillConsoleOutputCharacterW(console, L' ', cells, info.dwCursorPosition, &done);
      FillConsoleOutputAttribute(console, info.wAttributes, cells, info.dwCursorPosition, &done);
      break;
    }
    case EchoStep::Kind::Text:
      break;
  }
}

constexpr bool isControl(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

bool startsWithPrintable(const EchoStep& step) {
  return step.kind == EchoStep::Kind::Text && !step.text.empty() && !isControl(step.text.front());
}

bool endsWithPrintable(const EchoStep& step) {
  return step.kind == EchoStep::Kind::Text && !step.text.empty() && !isControl(step.text.back());
}

int cursorColumn(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  return GetConsoleScreenBufferInfo(console, &info) != FALSE ? info.dwCursorPosition.X : -1;
}

// From the start of the row after a wrap back to the last column before it.
void stepBackOverWrap(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(console, &info) == FALSE || info.dwCursorPosition.Y == 0) {
    return;
  }
  SetConsoleCursorPosition(console, COORD{static_cast<SHORT>(info.dwSize.X - 1),
                                          static_cast<SHORT>(info.dwCursorPosition.Y - 1)});
}

bool isConsoleInput(HANDLE input) {
  DWORD mode = 0;
  return input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != FALSE;
}

}  // namespace

WindowsConsolePort::WindowsConsolePort(Handle consoleInput, Handle consoleOutput, HANDLE input,
                                       HANDLE output, HANDLE error)
    : consoleInput_(std::move(consoleInput)),
      consoleOutput_(std::move(consoleOutput)),
      outputMode_(consoleOutput_.get()),
      input_(input),
      output_(output),
      error_(error),
      inputIsConsole_(isConsoleInput(input)),
      startAttributes_(screenAttributes(output)) {}

// Standard input for the token reader. When it is the console, the prompt's
// line is edited by the program, key by key, so that keys typed after the
// line stay queued for the menu; that is no file, so no byte-order mark is
// looked for. A file or a pipe is read as bytes without any translation of
// line ends.
TokenReader::Fill WindowsConsolePort::standardInput(LineRead editedLine) {
  if (inputIsConsole_) {
    return consoleLineFill(std::move(editedLine));
  }
  // The end mark is looked for in the decoded text, so a 0x1A byte within a
  // UTF-16 character ends nothing.
  return endingAtEndOfFileCharacter(decodingByteOrderMark(
      [this, input = input_](std::span<unsigned char> buffer, std::string_view) -> std::size_t {
        if (input == nullptr || input == INVALID_HANDLE_VALUE) {
          return 0;
        }
        // Keys typed at the console meanwhile stay for the menus; Ctrl+C
        // among them ends the program, as at the console's own prompt.
        const WatchedRead read =
            readWatchingConsole(input, buffer, consoleInput_.get(), [this](const INPUT_RECORD& r) {
              if (const std::optional<KeyRecord> keyRecord = keyRecordOf(r)) {
                keys_.take(*keyRecord);
              }
            });
        if (read.interrupted) {
          raise(PromptSignal::Interrupt);
        }
        return read.got;
      }));
}

void WindowsConsolePort::writeScreen(std::span<const ScreenPiece> pieces) {
  for (const ScreenPiece& piece : pieces) {
    if (piece.clearFirst) {
      clearScreen();
    }
    writeAll(output_, piece.text);
  }
}

void WindowsConsolePort::writeError(std::string_view text) {
  writeAll(error_, text);
}

void WindowsConsolePort::clearScreen() {
  // The console is cleared by calls of its own.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!startAttributes_ || GetConsoleScreenBufferInfo(output_, &info) == FALSE) {
    return;
  }
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  const COORD home{0, 0};
  DWORD done = 0;
  FillConsoleOutputCharacterW(output_, L' ', cells, home, &done);
  FillConsoleOutputAttribute(output_, *startAttributes_, cells, home, &done);
  SetConsoleCursorPosition(output_, home);
}

KeyModeOutcome WindowsConsolePort::takeKeyMode() {
  if (!consoleInput_.valid()) {
    return KeyModeOutcome::Refused;
  }
  if (!rawMode_) {
    rawMode_.emplace(consoleInput_.get());
  }
  if (!rawMode_->active()) {
    rawMode_.reset();
    return KeyModeOutcome::Refused;
  }
  return KeyModeOutcome::Held;
}

void WindowsConsolePort::releaseKeyMode() {
  // Kept: while another input is waited for, the console is watched
  // (readWatchingConsole), and there Ctrl+C must arrive as a key, so that
  // this thread ends the program before any byte of that input is used.
}

LineEditingKeys WindowsConsolePort::lineEditingKeys() {
  return consoleLineEditingKeys();
}

int WindowsConsolePort::columns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  return GetConsoleScreenBufferInfo(consoleOutput_.get(), &info) != FALSE ? info.dwSize.X : 0;
}

int WindowsConsolePort::cursorColumn() {
  return std::max(::cuepick::cursorColumn(consoleOutput_.get()), 0);
}

std::optional<TypedKey> WindowsConsolePort::nextKey() {
  for (;;) {
    if (std::optional<TypedKey> key = keys_.next()) {
      return key;
    }
    INPUT_RECORD record{};
    DWORD got = 0;
    // The call waits for at least one record; none at all means the console
    // is gone. One record at a time: what follows stays in the console.
    if (ReadConsoleInputW(consoleInput_.get(), &record, 1, &got) == FALSE || got == 0) {
      return std::nullopt;
    }
    if (const std::optional<KeyRecord> keyRecord = keyRecordOf(record)) {
      keys_.take(*keyRecord);
    }
  }
}

// No signal cuts a wait short here.
Key WindowsConsolePort::readKey(const WaitInterrupted& /*interrupted*/) {
  const std::optional<TypedKey> key = nextKey();
  return key ? menuKeyOf(*key) : Key::failed();
}

TypedKey WindowsConsolePort::readTypedKey(const WaitInterrupted& /*interrupted*/) {
  std::optional<TypedKey> key = nextKey();
  return key ? std::move(*key) : TypedKey::of(TypedKey::Kind::Failed);
}

void WindowsConsolePort::echo(std::string_view text) {
  // On the console's screen, as its own echo would be, never into a
  // redirected standard output. The editor's cursor movements are made by
  // calls: consoles differ in the terminal sequences they understand.
  const HANDLE console = consoleOutput_.get();
  for (const EchoStep& step : echoSteps(text)) {
    if (wrapPending_ && !startsWithPrintable(step)) {
      // The editor counts on a terminal's pending wrap: a character written
      // in the last column leaves the cursor there until the next one. The
      // console has wrapped at once; anything but a character goes from
      // where the terminal's cursor would be.
      stepBackOverWrap(console);
    }
    wrapPending_ = false;
    if (step.kind != EchoStep::Kind::Text) {
      moveOrErase(console, step);
    } else if (!writeConsoleText(console, step.text)) {
      return;
    } else {
      wrapPending_ = endsWithPrintable(step) && ::cuepick::cursorColumn(console) == 0;
    }
  }
}

RaiseOutcome WindowsConsolePort::raise(PromptSignal /*signal*/) {
  // Ctrl+C, the one signal key here, does what it does at the console's own
  // prompt: the program ends there, as by Ctrl+C, with nothing written.
  echo("\n");
  rawMode_.reset();
  outputMode_.restore();
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

bool WindowsConsolePort::ownsWindow() const {
  // Room for two: whether a second process is there is all that matters.
  std::array<DWORD, 2> processes{};
  return GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 1;
}

}  // namespace cuepick
