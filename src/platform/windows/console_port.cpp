#include "platform/windows/console_port.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "platform/windows/key_records.hpp"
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

bool isConsoleInput(HANDLE input) {
  DWORD mode = 0;
  return input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != FALSE;
}

// No other process attached to the console: none started cuepick from it.
bool ownsConsoleWindow() {
  // Room for two: whether a second process is there is all that matters.
  std::array<DWORD, 2> processes{};
  return GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 1;
}

// Milliseconds from now to `deadline`, 0 once it has passed.
DWORD millisecondsUntil(ULONGLONG deadline) {
  const ULONGLONG now = GetTickCount64();
  return now >= deadline ? 0
                         : static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, INFINITE - 1));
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
      startAttributes_(screenAttributes(output)),
      drawing_(consoleOutput_.get()) {
  facts_.outputIsTerminal = startAttributes_.has_value();
  // A file or a pipe is read as bytes without any translation of line ends;
  // the console's own input is edited by the program, and no file.
  facts_.input = isConsoleInput(input) ? PortFacts::Input::Terminal : PortFacts::Input::Data;
  facts_.keys = PortFacts::Keys::Records;
  facts_.movesCursor = true;
  facts_.ownsWindow = ownsConsoleWindow();
  facts_.endsAtCtrlZ = true;
  // While another input is waited for, the console is watched
  // (readWatchingConsole), and there Ctrl+C must arrive as a key, so that
  // this thread ends the program before any byte of that input is used.
  facts_.keepsRawModeForOtherInput = true;
  facts_.reportsCursorColumn = true;
  facts_.cellWidths = &cellMeasure_;
  // A Windows console program is never stopped, continued nor sent to the
  // background.
  facts_.jobControl = nullptr;
}

InputRead WindowsConsolePort::readKeyInput(std::optional<std::chrono::milliseconds> within) {
  if (!typedAhead_.empty()) {
    const KeyRecord record = typedAhead_.front();
    typedAhead_.pop_front();
    return InputRead::ofRecord(record);
  }
  if (!consoleInput_.valid()) {
    return InputRead::of(InputRead::Status::Closed);
  }
  const ULONGLONG deadline =
      within ? GetTickCount64() + static_cast<ULONGLONG>(std::max<std::int64_t>(within->count(), 0))
             : 0;
  for (;;) {
    if (within) {
      const DWORD waited = WaitForSingleObject(consoleInput_.get(), millisecondsUntil(deadline));
      if (waited == WAIT_TIMEOUT) {
        return InputRead::of(InputRead::Status::TimedOut);
      }
      if (waited != WAIT_OBJECT_0) {
        return InputRead::of(InputRead::Status::Closed);
      }
    }
    INPUT_RECORD record{};
    DWORD got = 0;
    // The call waits for at least one record; none at all means the console
    // is gone. One record at a time: what follows stays in the console.
    if (ReadConsoleInputW(consoleInput_.get(), &record, 1, &got) == FALSE || got == 0) {
      return InputRead::of(InputRead::Status::Closed);
    }
    // Focus, mouse, menu and buffer-size events are no keys.
    if (const std::optional<KeyRecord> keyRecord = keyRecordOf(record)) {
      return InputRead::ofRecord(*keyRecord);
    }
  }
}

std::size_t WindowsConsolePort::readStandardInput(std::span<unsigned char> buffer) {
  if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE) {
    return 0;
  }
  // Keys typed at the console meanwhile stay for the menus; Ctrl+C among
  // them ends the program, as at the console's own prompt.
  const WatchedRead read =
      readWatchingConsole(input_, buffer, consoleInput_.get(), [this](const INPUT_RECORD& r) {
        if (const std::optional<KeyRecord> keyRecord = keyRecordOf(r)) {
          typedAhead_.push_back(*keyRecord);
        }
      });
  if (read.interrupted) {
    raise(PromptSignal::Interrupt);
  }
  return read.got;
}

void WindowsConsolePort::writeOutput(std::span<const ScreenPiece> pieces) {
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

void WindowsConsolePort::draw(std::span<const DrawStep> steps) {
  drawing_.draw(steps);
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

RawMode WindowsConsolePort::takeRawMode() {
  if (!consoleInput_.valid()) {
    return {RawMode::Outcome::Refused, {}};
  }
  if (!rawMode_) {
    rawMode_.emplace(consoleInput_.get());
  }
  if (!rawMode_->active()) {
    rawMode_.reset();
    return {RawMode::Outcome::Refused, {}};
  }
  return {RawMode::Outcome::Held, consoleLineEditingKeys()};
}

void WindowsConsolePort::giveBackRawMode() {
  rawMode_.reset();
}

ScreenSize WindowsConsolePort::screenSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(consoleOutput_.get(), &info) == FALSE) {
    return {};
  }
  return {info.dwSize.X, info.dwCursorPosition.X, info.dwSize.Y, info.dwCursorPosition.Y};
}

RaiseOutcome WindowsConsolePort::raise(PromptSignal /*signal*/) {
  // Ctrl+C, the one signal key here, does what it does at the console's own
  // prompt: the program ends there, as by Ctrl+C, with nothing written.
  const DrawStep newLine = DrawStep::of(DrawStep::Kind::NewLine);
  drawing_.draw({&newLine, 1});
  rawMode_.reset();
  outputMode_.restore();
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace cuepick
