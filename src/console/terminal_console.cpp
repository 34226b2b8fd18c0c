#include "terminal_console.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "console_line.hpp"
#include "input_decoding.hpp"
#include "terminal_encoding.hpp"
#include "typed_key.hpp"

namespace cuepick {
namespace {

// Between two screens on a terminal that moves no cursor, which cannot blank
// its screen: a blank line, or the end of the row the cursor is on.
constexpr std::string_view kScreenSeparator = "\n";

}  // namespace

class TerminalConsole::KeyBytes final : public TerminalBytes {
 public:
  KeyBytes(TerminalConsole& console, LineEditor* entry) : console_(console), entry_(entry) {}

  Result firstByte() override {
    for (;;) {
      const InputRead read = console_.port_->readKeyInput(std::nullopt);
      if (const std::optional<Result> result = resultOf(read)) {
        return *result;
      }
    }
  }

  Result followingByte(std::chrono::milliseconds within) override {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + within;
    for (;;) {
      const auto left =
          std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()),
                   std::chrono::milliseconds{0});
      const InputRead read = console_.port_->readKeyInput(left);
      if (read.status == InputRead::Status::TimedOut) {
        return {Status::Timeout, 0};
      }
      if (const std::optional<Result> result = resultOf(read)) {
        return *result;
      }
    }
  }

 private:
  // The byte a read gave or the end of the keys; nothing when the wait is
  // to be made again, after what a signal asked for is done.
  std::optional<Result> resultOf(const InputRead& read) {
    switch (read.status) {
      case InputRead::Status::Byte:
        return Result{Status::Byte, read.byte};
      case InputRead::Status::Interrupted:
        if (!console_.afterSignal(read.redraw, entry_)) {
          return Result{Status::Failed, 0};
        }
        return std::nullopt;
      case InputRead::Status::TimedOut:
        return std::nullopt;
      case InputRead::Status::Record:
      case InputRead::Status::Closed:
        break;
    }
    return Result{Status::Failed, 0};
  }

  TerminalConsole& console_;
  LineEditor* entry_;
};

TerminalConsole::TerminalConsole(std::unique_ptr<ConsolePort> port)
    : port_(std::move(port)),
      facts_(port_->facts()),
      output_(facts_.outputIsTerminal),
      input_(standardInput()) {}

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
  if (!facts_.outputIsTerminal) {
    return;
  }
  if (facts_.movesCursor) {
    output_.clear();
    clearedScreen_ = true;
  } else {
    output_.separate(kScreenSeparator);
  }
}

bool TerminalConsole::ownsWindow() const {
  return facts_.ownsWindow;
}

void TerminalConsole::flushOutput() {
  if (!output_.hasPending()) {
    return;
  }
  const std::vector<ScreenPiece> pending = output_.takePending();
  // Standard output elsewhere draws nothing on the terminal: it is written.
  if (orphaned_ && facts_.outputIsTerminal) {
    return;
  }
  port_->writeOutput(pending);
}

bool TerminalConsole::takeTerminal() {
  if (orphaned_) {
    return false;
  }
  return holdsRawMode(port_->takeRawMode());
}

bool TerminalConsole::holdsRawMode(const RawMode& rawMode) {
  switch (rawMode.outcome) {
    case RawMode::Outcome::Held:
      editingKeys_ = rawMode.keys;
      editingKeys_.utf8 = terminalIsUtf8(rawMode.keys.utf8, facts_.characterLocale);
      byteKeys_.setUtf8(editingKeys_.utf8);
      if (editor_) {
        editor_->setKeys(editorKeys());
      }
      return true;
    case RawMode::Outcome::Orphaned:
      orphaned_ = true;
      return false;
    case RawMode::Outcome::Refused:
      break;
  }
  flushOutput();
  return false;
}

bool TerminalConsole::beforeWait(LineEditor* entry) {
  JobControl* const jobs = facts_.jobControl;
  return afterSignal(jobs != nullptr ? jobs->takeRedrawRequest() : RedrawRequest::None, entry);
}

bool TerminalConsole::afterSignal(RedrawRequest request, LineEditor* entry) {
  if (request == RedrawRequest::None) {
    flushOutput();
    return true;
  }
  // Continued in the background, the program draws nothing there: it waits,
  // stopped, until it is brought to the foreground, which continues it again.
  if (JobControl* const jobs = facts_.jobControl) {
    if (!jobs->awaitForeground()) {
      orphaned_ = true;
      return false;
    }
    request = request | jobs->takeRedrawRequest();
    // The terminal may have been set otherwise while the program was
    // stopped (stty erase ^H; fg): its settings are read again before the
    // next key.
    if (request == RedrawRequest::Continued && !holdsRawMode(jobs->takeRawModeAgain())) {
      return false;
    }
  }
  if (facts_.movesCursor) {
    drawAgain(request, entry);
  } else {
    drawAgainBelow(request, entry);
  }
  return true;
}

void TerminalConsole::drawAgain(RedrawRequest request, LineEditor* entry) {
  // Whatever asked for it, the screen may have been resized meanwhile.
  const int columns = port_->screenSize().columns;
  // After a stop the shell has written on the terminal (its notice, its
  // prompt, the echo of fg): the cursor is on a fresh row below, no longer
  // where the program left it.
  const bool continued = request == RedrawRequest::Continued;
  if (facts_.outputIsTerminal) {
    // Until the program blanks the screen itself, what it shows follows
    // the shell's lines, as it does when started in the foreground.
    const bool clearFirst = clearedScreen_ || !continued;
    writeScreenAgain(clearFirst, clearFirst ? std::string() : std::string("\r"));
  } else {
    flushOutput();
  }
  if (entry == nullptr) {
    return;
  }
  entry->setWidth(columns);
  if (facts_.outputIsTerminal) {
    port_->draw(entry->echoOfEntry());
  } else if (continued) {
    // With standard output elsewhere the entry alone is on the terminal:
    // drawn again from the start of the cursor's row, below the shell's
    // lines, never over them.
    DrawSteps steps{DrawStep::of(DrawStep::Kind::CarriageReturn),
                    DrawStep::of(DrawStep::Kind::EraseBelow)};
    const DrawSteps echo = entry->echoOfEntry();
    steps.insert(steps.end(), echo.begin(), echo.end());
    port_->draw(steps);
  } else {
    // Nothing else wrote on the terminal: the entry is drawn again where
    // it is, from its first row.
    port_->draw(entry->redrawInPlace());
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
  if (facts_.outputIsTerminal) {
    writeScreenAgain(false, std::string(kScreenSeparator));
  } else {
    flushOutput();
    if (entry != nullptr) {
      const DrawStep newLine = DrawStep::of(DrawStep::Kind::NewLine);
      port_->draw({&newLine, 1});
    }
  }
  if (entry != nullptr) {
    port_->draw(entry->echoOfEntry());
  }
}

void TerminalConsole::writeScreenAgain(bool clearFirst, std::string before) {
  // The record holds what was still to be written.
  static_cast<void>(output_.takePending());
  const ScreenPiece screen{clearFirst, std::move(before) + output_.screen()};
  port_->writeOutput({&screen, 1});
}

TypedKey TerminalConsole::nextKey(LineEditor* entry) {
  if (facts_.keys == PortFacts::Keys::Bytes) {
    KeyBytes bytes(*this, entry);
    return byteKeys_.next(bytes);
  }
  for (;;) {
    if (std::optional<TypedKey> key = recordKeys_.next()) {
      return std::move(*key);
    }
    const bool halfWaits = recordKeys_.awaitsSecondHalf();
    const InputRead read = port_->readKeyInput(
        halfWaits ? std::optional(KeyRecordDecoder::kSecondHalfWait) : std::nullopt);
    switch (read.status) {
      case InputRead::Status::Record:
        recordKeys_.take(read.record);
        break;
      case InputRead::Status::Interrupted:
        if (!afterSignal(read.redraw, entry)) {
          return TypedKey::of(TypedKey::Kind::Failed);
        }
        break;
      case InputRead::Status::TimedOut:
        if (halfWaits) {
          recordKeys_.noSecondHalf();
        }
        break;
      case InputRead::Status::Byte:
      case InputRead::Status::Closed:
        return TypedKey::of(TypedKey::Kind::Failed);
    }
  }
}

Key TerminalConsole::readKey() {
  if (!takeTerminal() || !beforeWait(nullptr)) {
    return Key::failed();
  }
  return menuKeyOf(nextKey(nullptr));
}

TokenReader::Fill TerminalConsole::standardInput() {
  if (facts_.input == PortFacts::Input::Terminal) {
    LineRead editedLine = [this](std::string_view pendingToken) { return editLine(pendingToken); };
    return facts_.endsAtCtrlZ ? consoleLineFill(std::move(editedLine))
                              : editedLineFill(std::move(editedLine));
  }
  TokenReader::Fill fill = [this](std::span<unsigned char> buffer, std::string_view) {
    return port_->readStandardInput(buffer);
  };
  // A byte-order mark is a file's: typed bytes that look like one (ÿþ on an
  // eight-bit terminal) are the entry.
  if (facts_.input == PortFacts::Input::Data) {
    fill = decodingByteOrderMark(std::move(fill));
  }
  // The end mark is looked for in the decoded text, so a 0x1A byte within a
  // UTF-16 character ends nothing.
  return facts_.endsAtCtrlZ ? endingAtEndOfFileCharacter(std::move(fill)) : fill;
}

std::optional<TokenStart> TerminalConsole::readToken() {
  if (facts_.input != PortFacts::Input::Terminal) {
    flushOutput();
    // The terminal has its saved settings back while another input is
    // waited for, so that its signal characters work there as they always
    // have.
    if (!facts_.keepsRawModeForOtherInput) {
      port_->giveBackRawMode();
    }
  }
  // From the terminal, the prompt is shown once the line editor waits.
  return input_.readToken();
}

std::string TerminalConsole::editLine(std::string_view pendingToken) {
  if (!takeTerminal()) {
    return {};  // nothing can be read: the end of input
  }
  if (!editor_) {
    editor_.emplace(editorKeys());
    editor_->setCellWidths(facts_.cellWidths);
  }
  if (output_.hasPending()) {
    // A new prompt is to be shown: its line starts on the prompt's own
    // fresh row, on a screen as wide as it is now, with the token the last
    // line left pending (`2` of `1a 2` released by the end-of-file key)
    // before what is typed.
    flushOutput();
    const ScreenSize size = port_->screenSize();
    editor_->setWidth(size.columns);
    editor_->setStartColumn(facts_.reportsCursorColumn ? size.cursorColumn : 0);
    editor_->setScreenRows(size.rows, size.cursorRow);
    editor_->setPendingToken(std::string(pendingToken));
    port_->draw(editor_->echoOfEntry());
  }
  if (!beforeWait(&*editor_)) {
    return {};
  }
  return editKeys(*editor_);
}

LineEditingKeys TerminalConsole::editorKeys() const {
  LineEditingKeys keys = editingKeys_;
  keys.movesCursor = facts_.movesCursor;
  return keys;
}

std::string TerminalConsole::editKeys(LineEditor& editor) {
  DrawSteps steps;
  for (;;) {
    const TypedKey typed = nextKey(&editor);
    if (typed.kind == TypedKey::Kind::Failed) {
      return {};  // the terminal is gone: the end of input
    }
    steps.clear();
    const LineEditor::Event event = editor.take(typed, steps);
    if (!steps.empty()) {
      port_->draw(steps);
    }
    switch (event) {
      case LineEditor::Event::Editing:
        break;
      case LineEditor::Event::Released:
        return editor.release();
      case LineEditor::Event::Interrupt:
        raiseFromPrompt(PromptSignal::Interrupt, editor);
        break;
      case LineEditor::Event::Quit:
        raiseFromPrompt(PromptSignal::Quit, editor);
        break;
      case LineEditor::Event::Suspend:
        raiseFromPrompt(PromptSignal::Suspend, editor);
        break;
    }
  }
}

void TerminalConsole::raiseFromPrompt(PromptSignal signal, LineEditor& editor) {
  switch (port_->raise(signal)) {
    case RaiseOutcome::Continued:
      // The continue is seen by the next wait, which draws the screen
      // again; what is held is written now.
      beforeWait(&editor);
      break;
    case RaiseOutcome::Ignored:
      // The terminal would have dropped the line typed so far.
      editor.discardEntry();
      break;
  }
}

}  // namespace cuepick
