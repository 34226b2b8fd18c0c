#pragma once

// The console port of a Windows console program: the console's input and
// screen, and the standard handles, as console calls.

#include <chrono>
#include <deque>
#include <optional>
#include <span>
#include <string_view>

#include "console/console_port.hpp"
#include "platform/windows/cell_measure.hpp"
#include "platform/windows/console_drawing.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/output_mode.hpp"
#include "platform/windows/raw_mode.hpp"
#include "platform/windows/windows_api.hpp"

namespace cuepick {

class WindowsConsolePort final : public ConsolePort {
 public:
  // `consoleInput` is where keys come from (CONIN$, or an invalid handle when
  // the process has no console) and `consoleOutput` where the prompt's line
  // is drawn (CONOUT$); the others are the standard handles.
  WindowsConsolePort(Handle consoleInput, Handle consoleOutput, HANDLE input, HANDLE output,
                     HANDLE error);

  const PortFacts& facts() const override { return facts_; }

  InputRead readKeyInput(std::optional<std::chrono::milliseconds> within) override;
  std::size_t readStandardInput(std::span<unsigned char> buffer) override;

  void writeOutput(std::span<const ScreenPiece> pieces) override;
  void writeError(std::string_view text) override;
  void draw(std::span<const DrawStep> steps) override;

  RawMode takeRawMode() override;
  void giveBackRawMode() override;
  ScreenSize screenSize() override;

  RaiseOutcome raise(PromptSignal signal) override;

 private:
  // Blanks the screen in its colours at start-up, the cursor home.
  void clearScreen();

  Handle consoleInput_;
  Handle consoleOutput_;
  // The output mode the texts need, from the start to the end.
  OutputMode outputMode_;
  HANDLE input_;
  HANDLE output_;
  HANDLE error_;
  // The colours of the screen at start-up; nothing when standard output is
  // not a console.
  std::optional<WORD> startAttributes_;
  std::optional<ConsoleRawMode> rawMode_;
  // Key records that came while standard input was read, before any that
  // the console holds now.
  std::deque<KeyRecord> typedAhead_;
  ConsoleDrawing drawing_;
  // The widths of the editor's characters, as the console lays them out.
  ConsoleCellMeasure cellMeasure_;
  PortFacts facts_;
};

}  // namespace cuepick
