#include "console/posix/posix_console.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <utility>

#include "console/console_line.hpp"
#include "console/input_decoding.hpp"
#include "console/posix/descriptors.hpp"
#include "console/posix/signals.hpp"

namespace cuepick {
namespace {

// Standard input is the controlling terminal itself, where keys come from.
bool isControllingTerminal(int inputFd, const FileDescriptor& terminal) {
  // The foreground group is told only through the process's own controlling
  // terminal; on any other terminal the call fails.
  return terminal.valid() && isatty(inputFd) != 0 && tcgetpgrp(inputFd) != -1;
}

constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

// The terminal's width; 0 when it does not say.
int terminalColumns(int fd) {
  winsize size{};
  return ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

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

}  // namespace

PosixConsole::PosixConsole(FileDescriptor terminal, int inputFd, int outputFd, int errorFd)
    : terminal_(std::move(terminal)),
      outputFd_(outputFd),
      errorFd_(errorFd),
      outputIsTerminal_(isatty(outputFd) != 0),
      inputIsTerminal_(isControllingTerminal(inputFd, terminal_)),
      output_(outputIsTerminal_),
      input_(standardInput(inputFd)) {}

TokenReader::Fill PosixConsole::standardInput(int inputFd) {
  if (inputIsTerminal_) {
    return editedLineFill([this] { return editLine(); });
  }
  // A byte-order mark is a file's: typed bytes that look like one (ÿþ on an
  // eight-bit terminal) are the entry.
  const bool terminal = isatty(inputFd) != 0;
  TokenReader::Fill fill = standardInputFill(inputFd, terminal);
  return terminal ? fill : decodingByteOrderMark(std::move(fill));
}

PosixConsole::~PosixConsole() {
  flushOutput();
}

void PosixConsole::flushOutput() {
  if (output_.hasPending()) {
    writeAll(outputFd_, output_.takePending());
  }
}

void PosixConsole::write(std::string_view text) {
  output_.add(text);
}

void PosixConsole::writeError(std::string_view text) {
  flushOutput();
  writeAll(errorFd_, text);
}

void PosixConsole::clearScreen() {
  if (outputIsTerminal_) {
    // Cursor home, then erase the whole screen in the current colours.
    output_.clear(kClearScreen);
  }
}

bool PosixConsole::ensureKeyMode() {
  if (!terminal_.valid()) {
    return false;
  }
  if (!keyMode_) {
    // Waits for the foreground itself before it changes any setting.
    keyMode_.emplace(terminal_.get());
  }
  if (!keyMode_->active()) {
    keyMode_.reset();
    return false;
  }
  return true;
}

void PosixConsole::showScreen() {
  if (!takeDrawAgain()) {
    flushOutput();
    return;
  }
  // Continued in the background, the program draws nothing there: it waits,
  // stopped, until it is brought to the foreground, which continues it again.
  if (!awaitForeground(terminal_.get())) {
    return;
  }
  takeDrawAgain();
  // A resize is one of the reasons to draw again.
  columns_ = terminalColumns(terminal_.get());
  if (outputIsTerminal_) {
    // The record holds what was still to be written.
    static_cast<void>(output_.takePending());
    writeAll(outputFd_, std::string(kClearScreen) + output_.screen());
  } else {
    flushOutput();
  }
  if (editing_) {
    editor_->setWidth(columns_);
    writeAll(terminal_.get(), editor_->echoOfEntry());
  }
}

Key PosixConsole::readKey() {
  if (!ensureKeyMode()) {
    flushOutput();
    return Key::failed();
  }
  showScreen();
  TerminalReader bytes(terminal_.get(), [this] { showScreen(); });
  return keys_.next(bytes);
}

std::optional<TokenStart> PosixConsole::readToken() {
  newPrompt_ = true;
  if (!inputIsTerminal_) {
    flushOutput();
    // The terminal keeps its own settings while another input is waited
    // for, so that its signal characters work there as they always have.
    keyMode_.reset();
  }
  // From the terminal, the prompt is shown once the line editor waits.
  return input_.readToken();
}

std::string PosixConsole::editLine() {
  if (!ensureKeyMode()) {
    flushOutput();
    return {};  // nothing can be read: the end of input
  }
  if (!editor_) {
    editor_.emplace(lineEditingKeysOf(keyMode_->ownSettings()));
  }
  editing_ = true;
  if (std::exchange(newPrompt_, false)) {
    // What the last line left for this entry shows before what is typed
    // (`2` of `1a 2` pushed out by the end-of-file key), on the prompt's
    // own fresh row.
    if (columns_ < 0) {
      columns_ = terminalColumns(terminal_.get());
    }
    editor_->setWidth(columns_);
    editor_->setShownPrefix(std::string(input_.pendingToken()));
    flushOutput();
    writeAll(terminal_.get(), editor_->echoOfEntry());
  }
  showScreen();
  std::string line = editPromptLine(*editor_, *this);
  editing_ = false;
  return line;
}

TypedKey PosixConsole::readTypedKey() {
  // The same decoder as the menu's: a byte it kept after a menu key is the
  // prompt's first.
  TerminalReader bytes(terminal_.get(), [this] { showScreen(); });
  return keys_.nextTyped(bytes);
}

void PosixConsole::echo(std::string_view text) {
  // On the terminal, as its own echo would be, never into standard output.
  writeAll(terminal_.get(), text);
}

RaiseOutcome PosixConsole::raise(PromptSignal signal) {
  return raiseToForegroundJob(signalNumberOf(signal));
}

void PosixConsole::redraw() {
  showScreen();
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
  return std::make_unique<PosixConsole>(std::move(terminal), STDIN_FILENO, STDOUT_FILENO,
                                        STDERR_FILENO);
}

}  // namespace cuepick
