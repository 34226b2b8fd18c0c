#pragma once

// The console of a Windows console program.

#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/key_record_decoder.hpp"
#include "console/line_editor.hpp"
#include "console/prompt.hpp"
#include "console/screen_output.hpp"
#include "console/token_reader.hpp"
#include "console/windows/key_mode.hpp"
#include "platform/windows/cell_measure.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/output_mode.hpp"
#include "platform/windows/windows_api.hpp"

namespace cuepick {

class WindowsConsole final : public Console, private PromptTerminal {
 public:
  // `consoleInput` is where keys come from (CONIN$, or an invalid handle when
  // the process has no console) and `consoleOutput` where the prompt's line
  // is echoed (CONOUT$); the others are the standard handles.
  WindowsConsole(Handle consoleInput, Handle consoleOutput, HANDLE input, HANDLE output,
                 HANDLE error);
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
  // Key mode, set at the first key and held to the end; false when the
  // console input cannot be put in it.
  bool ensureKeyMode();
  // The next key press at the console; nothing once the console is gone.
  std::optional<ConsoleKey> nextKey();
  TokenReader::Fill standardInputFill(HANDLE input);
  // The prompt's line, edited here: standard input is the console.
  std::string editLine();

  // The prompt's terminal: the console in key mode.
  TypedKey readTypedKey() override;
  void echo(std::string_view text) override;
  RaiseOutcome raise(PromptSignal signal) override;
  void redraw() override;

  Handle consoleInput_;
  Handle consoleOutput_;
  // The output mode the texts need, from the start to the end.
  OutputMode outputMode_;
  HANDLE output_;
  HANDLE error_;
  // The colours of the screen at start-up; nothing when standard output is
  // not a console.
  std::optional<WORD> startAttributes_;
  ScreenOutput screenOutput_;
  std::optional<KeyMode> keyMode_;
  KeyRecordDecoder keys_;
  // The widths of the editor's characters, as the console lays them out.
  ConsoleCellMeasure cellMeasure_;
  std::optional<LineEditor> editor_;
  // The echo's last character went into the last column, and the console
  // has put the cursor on the next row at once.
  bool wrapPending_ = false;
  TokenReader input_;
};

}  // namespace cuepick
