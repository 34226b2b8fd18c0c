#pragma once

// The terminal port of a Windows console program: the console's input and
// screen, and the standard handles, as system calls.

#include <optional>
#include <string_view>

#include "console/key_record_decoder.hpp"
#include "console/terminal_port.hpp"
#include "platform/windows/cell_measure.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/output_mode.hpp"
#include "platform/windows/raw_mode.hpp"
#include "platform/windows/windows_api.hpp"

namespace cuepick {

class WindowsConsolePort final : public TerminalPort {
 public:
  // `consoleInput` is where keys come from (CONIN$, or an invalid handle when
  // the process has no console) and `consoleOutput` where the prompt's line
  // is echoed (CONOUT$); the others are the standard handles.
  WindowsConsolePort(Handle consoleInput, Handle consoleOutput, HANDLE input, HANDLE output,
                     HANDLE error);

  bool outputIsTerminal() const override { return startAttributes_.has_value(); }
  bool inputIsTerminal() const override { return inputIsConsole_; }
  bool movesCursor() const override { return true; }
  // No other process attached to the console: none started cuepick from it.
  bool ownsWindow() const override;

  void writeScreen(std::span<const ScreenPiece> pieces) override;
  void writeError(std::string_view text) override;
  void echo(std::string_view text) override;

  KeyModeOutcome takeKeyMode() override;
  void releaseKeyMode() override;
  LineEditingKeys lineEditingKeys() override;
  CellWidths* cellWidths() override { return &cellMeasure_; }
  // A Windows console program is never stopped, continued nor sent to the
  // background.
  bool awaitForeground() override { return true; }
  RedrawRequest takeRedrawRequest() override { return RedrawRequest::None; }
  int columns() override;
  int cursorColumn() override;

  Key readKey(const WaitInterrupted& interrupted) override;
  TypedKey readTypedKey(const WaitInterrupted& interrupted) override;
  RaiseOutcome raise(PromptSignal signal) override;

  TokenReader::Fill standardInput(LineRead editedLine) override;

 private:
  // The next key press at the console; nothing once the console is gone.
  std::optional<TypedKey> nextKey();
  // Blanks the screen in its colours at start-up, the cursor home.
  void clearScreen();

  Handle consoleInput_;
  Handle consoleOutput_;
  // The output mode the texts need, from the start to the end.
  OutputMode outputMode_;
  HANDLE input_;
  HANDLE output_;
  HANDLE error_;
  bool inputIsConsole_;
  // The colours of the screen at start-up; nothing when standard output is
  // not a console.
  std::optional<WORD> startAttributes_;
  std::optional<ConsoleRawMode> rawMode_;
  KeyRecordDecoder keys_;
  // The widths of the editor's characters, as the console lays them out.
  ConsoleCellMeasure cellMeasure_;
  // The echo's last character went into the last column, and the console
  // has put the cursor on the next row at once.
  bool wrapPending_ = false;
};

}  // namespace cuepick
