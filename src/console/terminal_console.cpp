#include "terminal_console.hpp"

#include <utility>

namespace cuepick {
namespace {

// Between two screens on a terminal that moves no cursor, which cannot blank
// its screen: a blank line, or the end of the row the cursor is on.
constexpr std::string_view kScreenSeparator = "\n";

}  // namespace

TerminalConsole::TerminalConsole(std::unique_ptr<TerminalPort> port)
    : port_(std::move(port)),
      outputIsTerminal_(port_->outputIsTerminal()),
      movesCursor_(port_->movesCursor()),
      output_(outputIsTerminal_),
      input_(port_->standardInput(
          [this](std::string_view pendingToken) { return editLine(pendingToken); })) {}

TerminalConsole::~TerminalConsole() {
  flushOutput();
}

void TerminalConsole::write(std::string_view text) {
  output_.add(text);
}

void TerminalConsole::writeError(std::string_view text) {
  flushOutput();
  port_->writeError(text);
}

void TerminalConsole::clearScreen() {
  if (!outputIsTerminal_) {
    return;
  }
  if (movesCursor_) {
    output_.clear();
  } else {
    output_.separate(kScreenSeparator);
  }
}

bool TerminalConsole::ownsWindow() const {
  return port_->ownsWindow();
}

void TerminalConsole::flushOutput() {
  if (!output_.hasPending()) {
    return;
  }
  const std::vector<ScreenPiece> pending = output_.takePending();
  // Standard output elsewhere draws nothing on the terminal: it is written.
  if (outOfReach_ && outputIsTerminal_) {
    return;
  }
  port_->writeScreen(pending);
}

bool TerminalConsole::takeTerminal() {
  if (outOfReach_) {
    return false;
  }
  switch (port_->takeKeyMode()) {
    case KeyModeOutcome::Held:
      return true;
    case KeyModeOutcome::OutOfReach:
      outOfReach_ = true;
      return false;
    case KeyModeOutcome::Refused:
      break;
  }
  flushOutput();
  return false;
}

bool TerminalConsole::beforeWait(LineEditor* entry) {
  RedrawRequest request = port_->takeRedrawRequest();
  if (request == RedrawRequest::None) {
    flushOutput();
    return true;
  }
  // Continued in the background, the program draws nothing there: it waits,
  // stopped, until it is brought to the foreground, which continues it again.
  if (!port_->awaitForeground()) {
    outOfReach_ = true;
    return false;
  }
  request = request | port_->takeRedrawRequest();
  drawAgain(request, entry);
  return true;
}

void TerminalConsole::drawAgain(RedrawRequest request, LineEditor* entry) {
  if (!movesCursor_) {
    drawAgainBelow(request, entry);
    return;
  }
  // A resize is one of the reasons to draw again.
  const int columns = port_->columns();
  if (outputIsTerminal_) {
    writeScreenAgain(true, {});
  } else {
    flushOutput();
  }
  if (entry != nullptr) {
    entry->setWidth(columns);
    // With standard output elsewhere the screen was not blanked: the entry
    // is drawn again where it is, from its first row.
    port_->echo(outputIsTerminal_ ? entry->echoOfEntry() : entry->redrawInPlace());
  }
}

void TerminalConsole::drawAgainBelow(RedrawRequest request, LineEditor* entry) {
  // What a terminal that moves no cursor shows cannot be drawn over. A
  // resize leaves it as it is; after a continue, the screen starts again on
  // a fresh row, below whatever the shell wrote meanwhile.
  if (request != RedrawRequest::Continued) {
    flushOutput();
    return;
  }
  if (outputIsTerminal_) {
    writeScreenAgain(false, std::string(kScreenSeparator));
  } else {
    flushOutput();
    if (entry != nullptr) {
      port_->echo(kScreenSeparator);
    }
  }
  if (entry != nullptr) {
    port_->echo(entry->echoOfEntry());
  }
}

void TerminalConsole::writeScreenAgain(bool clearFirst, std::string before) {
  // The record holds what was still to be written.
  static_cast<void>(output_.takePending());
  const ScreenPiece screen{clearFirst, std::move(before) + output_.screen()};
  port_->writeScreen({&screen, 1});
}

Key TerminalConsole::readKey() {
  if (!takeTerminal() || !beforeWait(nullptr)) {
    return Key::failed();
  }
  return port_->readKey([this] { return beforeWait(nullptr); });
}

std::optional<TokenStart> TerminalConsole::readToken() {
  if (!port_->inputIsTerminal()) {
    flushOutput();
    // The terminal keeps its own settings while another input is waited
    // for, so that its signal characters work there as they always have.
    port_->releaseKeyMode();
  }
  // From the terminal, the prompt is shown once the line editor waits.
  return input_.readToken();
}

std::string TerminalConsole::editLine(std::string_view pendingToken) {
  if (!takeTerminal()) {
    return {};  // nothing can be read: the end of input
  }
  if (!editor_) {
    LineEditingKeys keys = port_->lineEditingKeys();
    keys.movesCursor = movesCursor_;
    editor_.emplace(keys);
    editor_->setCellWidths(port_->cellWidths());
  }
  if (output_.hasPending()) {
    // A new prompt is to be shown: its line starts on the prompt's own
    // fresh row, on a screen as wide as it is now, with what the last line
    // left for this entry (`2` of `1a 2` pushed out by the end-of-file key)
    // before what is typed.
    editor_->setWidth(port_->columns());
    flushOutput();
    editor_->setStartColumn(port_->cursorColumn());
    editor_->setShownPrefix(std::string(pendingToken));
    port_->echo(editor_->echoOfEntry());
  }
  if (!beforeWait(&*editor_)) {
    return {};
  }
  return editPromptLine(*editor_, *this);
}

TypedKey TerminalConsole::readTypedKey() {
  return port_->readTypedKey([this] { return beforeWait(&*editor_); });
}

void TerminalConsole::echo(std::string_view text) {
  port_->echo(text);
}

RaiseOutcome TerminalConsole::raise(PromptSignal signal) {
  return port_->raise(signal);
}

void TerminalConsole::redraw() {
  beforeWait(&*editor_);
}

}  // namespace cuepick
