#pragma once

// What a platform gives the portable console (TerminalConsole): its system
// calls, and nothing that decides when or what to draw.

#include <functional>
#include <span>
#include <string_view>

#include "cell_widths.hpp"
#include "console.hpp"
#include "console_line.hpp"
#include "line_editor.hpp"
#include "prompt.hpp"
#include "screen_output.hpp"
#include "token_reader.hpp"
#include "typed_key.hpp"

namespace cuepick {

// Why the screen is to be drawn again.
enum class RedrawRequest {
  None,
  Resized,   // the terminal's size changed
  Continued  // the program was continued (and may have been resized meanwhile)
};

// The stronger of two requests: a continue asks for all that a resize does.
constexpr RedrawRequest operator|(RedrawRequest a, RedrawRequest b) {
  return a > b ? a : b;
}

// What became of taking key mode.
enum class KeyModeOutcome {
  Held,       // the terminal reads single keys
  Refused,    // there is no terminal, or it refused the settings
  OutOfReach  // the terminal's foreground can never be had (an orphaned
              // process group): nothing may be drawn on it
};

// Called when a signal cut a wait for a key short; false ends the wait, and
// the key read then fails.
using WaitInterrupted = std::function<bool()>;

class TerminalPort {
 public:
  virtual ~TerminalPort() = default;

  // Found once at start.
  // Standard output is the console the keys come from: the screen is drawn
  // there.
  virtual bool outputIsTerminal() const = 0;
  // Standard input is that console: the prompt's line is edited by the
  // program.
  virtual bool inputIsTerminal() const = 0;
  // The terminal understands cursor movement and erasing (TERM is not
  // "dumb").
  virtual bool movesCursor() const = 0;
  // See Console::ownsWindow().
  virtual bool ownsWindow() const = 0;

  // Standard output, in order; in one write where the platform can.
  virtual void writeScreen(std::span<const ScreenPiece> pieces) = 0;
  virtual void writeError(std::string_view text) = 0;
  // On the terminal itself, as its own echo would be, never into standard
  // output: the prompt's line.
  virtual void echo(std::string_view text) = 0;

  // Key mode, set unless it holds already, once the job is in the
  // foreground.
  virtual KeyModeOutcome takeKeyMode() = 0;
  // The terminal's own settings back, while another input is waited for.
  virtual void releaseKeyMode() = 0;
  // The line editing the terminal's own settings ask for; valid once key
  // mode holds.
  virtual LineEditingKeys lineEditingKeys() = 0;
  // Where the line editor takes the widths of shown characters from: a
  // console that can say where a character landed measures them; nullptr
  // for the editor's own table. Kept by the port, for as long as it lives.
  virtual CellWidths* cellWidths() = 0;
  // Returns once the job is in the foreground, stopped until then; false
  // when it can never be.
  virtual bool awaitForeground() = 0;
  // What asked for a redraw since the last call; None when nothing did.
  virtual RedrawRequest takeRedrawRequest() = 0;
  // The terminal's width, and the column its cursor is in; 0 when it does
  // not say.
  virtual int columns() = 0;
  virtual int cursorColumn() = 0;

  // The next key, in key mode.
  virtual Key readKey(const WaitInterrupted& interrupted) = 0;
  virtual TypedKey readTypedKey(const WaitInterrupted& interrupted) = 0;
  // Sends the signal as the terminal sends it; see PromptTerminal::raise().
  virtual RaiseOutcome raise(PromptSignal signal) = 0;

  // Standard input for the token reader: the lines `editedLine` edits
  // when it is the terminal, read on as the platform's line discipline
  // reads them, else the platform's own reading of it.
  virtual TokenReader::Fill standardInput(LineRead editedLine) = 0;
};

}  // namespace cuepick
