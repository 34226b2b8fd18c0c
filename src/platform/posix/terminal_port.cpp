#include "platform/posix/terminal_port.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>

#include "console/input_decoding.hpp"
#include "console/terminal_console.hpp"
#include "platform/posix/descriptors.hpp"
#include "platform/posix/signals.hpp"

namespace cuepick {
namespace {

// Standard input is the controlling terminal itself, where keys come from.
bool isControllingTerminal(int inputFd, const FileDescriptor& terminal) {
  // The foreground group is told only through the process's own controlling
  // terminal; on any other terminal, and on what is no terminal, the call
  // fails.
  return terminal.valid() && tcgetpgrp(inputFd) != -1;
}

// Cursor home, then erase the whole screen in the current colours.
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

int signalNumberOf(PromptSignal signal) {
  switch (signal) {
    case PromptSignal::Interrupt:
      return SIGINT;
    case PromptSignal::Quit:
      return SIGQUIT;
    case PromptSignal::Suspend:
      break;
  }
  return SIGTSTP;
}

// A terminal that moves no cursor, as linenoise and less tell it: one that
// shows escape sequences as text (Emacs' shell buffers, some IDE consoles).
bool terminalMovesCursor() {
  const char* const name = std::getenv("TERM");
  return name == nullptr || std::string_view(name) != "dumb";
}

}  // namespace

PosixTerminalPort::PosixTerminalPort(FileDescriptor terminal, int inputFd, int outputFd,
                                     int errorFd, bool movesCursor)
    : terminal_(std::move(terminal)),
      inputFd_(inputFd),
      outputFd_(outputFd),
      errorFd_(errorFd),
      outputIsTerminal_(isatty(outputFd) != 0),
      inputIsTerminal_(isControllingTerminal(inputFd, terminal_)),
      movesCursor_(movesCursor) {}

void PosixTerminalPort::writeScreen(std::span<const ScreenPiece> pieces) {
  if (pieces.size() == 1 && !pieces.front().clearFirst) {
    writeAll(outputFd_, pieces.front().text);
    return;
  }
  // The blankings and the texts in one write.
  std::string screen;
  for (const ScreenPiece& piece : pieces) {
    if (piece.clearFirst) {
      screen += kClearScreen;
    }
    screen += piece.text;
  }
  writeAll(outputFd_, screen);
}

void PosixTerminalPort::writeError(std::string_view text) {
  writeAll(errorFd_, text);
}

void PosixTerminalPort::echo(std::string_view text) {
  writeAll(terminal_.get(), text);
}

KeyModeOutcome PosixTerminalPort::takeKeyMode() {
  if (!terminal_.valid()) {
    return KeyModeOutcome::Refused;
  }
  if (!keyMode_) {
    // Waits for the foreground itself before it changes any setting.
    keyMode_.emplace(terminal_.get());
  }
  const KeyModeOutcome outcome = keyMode_->outcome();
  if (outcome != KeyModeOutcome::Held) {
    keyMode_.reset();
  }
  return outcome;
}

void PosixTerminalPort::releaseKeyMode() {
  keyMode_.reset();
}

LineEditingKeys PosixTerminalPort::lineEditingKeys() {
  return keyMode_ ? lineEditingKeysOf(keyMode_->ownSettings()) : LineEditingKeys{};
}

bool PosixTerminalPort::awaitForeground() {
  return cuepick::awaitForeground(terminal_.get());
}

RedrawRequest PosixTerminalPort::takeRedrawRequest() {
  return cuepick::takeRedrawRequest();
}

int PosixTerminalPort::columns() {
  winsize size{};
  return ioctl(terminal_.get(), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

int PosixTerminalPort::cursorColumn() {
  // A terminal tells it only by an answer that would come in among the
  // keys typed ahead; the prompt's text ends its row.
  return 0;
}

Key PosixTerminalPort::readKey(const WaitInterrupted& interrupted) {
  TerminalReader bytes(terminal_.get(), interrupted);
  return keys_.next(bytes);
}

TypedKey PosixTerminalPort::readTypedKey(const WaitInterrupted& interrupted) {
  TerminalReader bytes(terminal_.get(), interrupted);
  return keys_.nextTyped(bytes);
}

RaiseOutcome PosixTerminalPort::raise(PromptSignal signal) {
  return raiseToForegroundJob(signalNumberOf(signal));
}

TokenReader::Fill PosixTerminalPort::standardInput(LineRead editedLine) {
  if (inputIsTerminal_) {
    return editedLineFill(std::move(editedLine));
  }
  // A byte-order mark is a file's: typed bytes that look like one (ÿþ on an
  // eight-bit terminal) are the entry.
  const bool terminal = isatty(inputFd_) != 0;
  TokenReader::Fill fill = standardInputFill(inputFd_, terminal);
  return terminal ? fill : decodingByteOrderMark(std::move(fill));
}

void prepareProcess() {
  fillClosedStandardDescriptors();
  installSignalHandlers();
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return {argv, argv + argc};
}

std::unique_ptr<Console> openConsole() {
  FileDescriptor terminal =
      aboveStandardDescriptors(FileDescriptor(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)));
  return std::make_unique<TerminalConsole>(std::make_unique<PosixTerminalPort>(
      std::move(terminal), STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, terminalMovesCursor()));
}

}  // namespace cuepick
