#pragma once

// The prompt's line, edited by the program itself at a terminal in key mode:
// each typed byte goes to the line editor, its echo back to the terminal,
// and a signal character is acted on as the terminal would.

#include <optional>
#include <string>
#include <string_view>

#include "line_editor.hpp"
#include "typed_key.hpp"

namespace cuepick {

enum class PromptSignal { Interrupt, Quit, Suspend };

// What became of a signal raised from the prompt when the program lives on.
enum class RaiseOutcome {
  Ignored,    // it had no effect: the line typed so far is dropped
  Continued,  // the program was stopped and has been continued
};

// The terminal as the prompt loop needs it; the platform provides it.
class PromptTerminal {
 public:
  virtual ~PromptTerminal() = default;

  // The next key typed at the prompt: text for the entry or an editing
  // key; Failed once the terminal is gone.
  virtual TypedKey readTypedKey() = 0;
  // Shows `text` on the terminal, as its own echo would.
  virtual void echo(std::string_view text) = 0;
  // Sends the signal as the terminal sends it. An interrupt or a quit that
  // is not ignored ends the program there.
  virtual RaiseOutcome raise(PromptSignal signal) = 0;
  // After a stop: the screen drawn again, with the line typed so far.
  virtual void redraw() = 0;
};

// Edits one line at `terminal`: the line released, as the terminal's line
// discipline would release it; empty at the end of input.
std::string editPromptLine(LineEditor& editor, PromptTerminal& terminal);

}  // namespace cuepick
