/*
 * Runs one prompt line as a loop: a key is read, the editor takes it, its echo is shown, and the
 * event the editor reports is acted on. The loop ends when the editor releases the line or a key
 * read fails. A raised signal that returns leads back to waiting for a key.
 */
#include "prompt.hpp"

namespace cuepick {
namespace {

void raiseFromPrompt(PromptSignal signal, LineEditor& editor, PromptTerminal& terminal) {
  switch (terminal.raise(signal)) {
    case RaiseOutcome::Continued:
      terminal.redraw();
      break;
    case RaiseOutcome::Ignored:
      // The terminal would have dropped the line typed so far.
      editor.discardEntry();
      break;
  }
}

}  // namespace

std::string editPromptLine(LineEditor& editor, PromptTerminal& terminal) {
  std::string echo;
  for (;;) {
    const TypedKey typed = terminal.readTypedKey();
    if (typed.kind == TypedKey::Kind::Failed) {
      return {};  // the terminal is gone: the end of input
    }
    echo.clear();
    const LineEditor::Event event = editor.take(typed, echo);
    // Shown before the event is acted on, so that the key's echo comes ahead of a stop and the
    // redraw after it.
    terminal.echo(echo);
    switch (event) {
      case LineEditor::Event::Editing:
        break;
      case LineEditor::Event::Released:
        return editor.release();
      case LineEditor::Event::Interrupt:
        raiseFromPrompt(PromptSignal::Interrupt, editor, terminal);
        break;
      case LineEditor::Event::Quit:
        raiseFromPrompt(PromptSignal::Quit, editor, terminal);
        break;
      case LineEditor::Event::Suspend:
        raiseFromPrompt(PromptSignal::Suspend, editor, terminal);
        break;
    }
  }
}

}  // namespace cuepick
