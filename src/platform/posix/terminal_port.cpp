#include "platform/posix/terminal_port.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <utility>

#include "console/vt_sequences.hpp"
#include "platform/posix/descriptors.hpp"
#include "platform/posix/job_control.hpp"
#include "platform/posix/redraw_requests.hpp"

namespace cuepick {
namespace {

// Standard input is the controlling terminal itself, where keys come from.
bool isControllingTerminal(int inputFd, const FileDescriptor& terminal) {
  // The foreground group is told only through the process's own controlling
  // terminal; on any other terminal, and on what is no terminal, the call
  // fails.
  return terminal.valid() && tcgetpgrp(inputFd) != -1;
}

PortFacts::Input standardInputOf(int inputFd, const FileDescriptor& terminal) {
  if (isControllingTerminal(inputFd, terminal)) {
    return PortFacts::Input::Terminal;
  }
  return isatty(inputFd) != 0 ? PortFacts::Input::OtherTerminal : PortFacts::Input::Data;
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

}  // namespace

PosixTerminalPort::PosixTerminalPort(FileDescriptor terminal, int inputFd, int outputFd,
                                     int errorFd, bool movesCursor, std::string characterLocale)
    : terminal_(std::move(terminal)), inputFd_(inputFd), outputFd_(outputFd), errorFd_(errorFd) {
  facts_.outputIsTerminal = isatty(outputFd) != 0;
  facts_.input = standardInputOf(inputFd, terminal_);
  facts_.movesCursor = movesCursor;
  facts_.characterLocale = std::move(characterLocale);
  facts_.jobControl = this;
}

InputRead PosixTerminalPort::readKeyInput(std::optional<std::chrono::milliseconds> within) {
  for (;;) {
    const int timeoutMillis = within ? static_cast<int>(within->count()) : -1;
    const Readiness ready = waitForTerminal(terminal_.get(), timeoutMillis);
    switch (ready) {
      case Readiness::TimedOut:
        return InputRead::of(InputRead::Status::TimedOut);
      case Readiness::Interrupted:
        return InputRead::interrupted(takeRedrawRequest());
      case Readiness::Failed:
        // Without a limit the read waits instead (poll() on macOS cannot
        // wait on a descriptor past select()'s set).
        if (within) {
          return InputRead::of(InputRead::Status::Closed);
        }
        break;
      case Readiness::Ready:
        break;
    }
    const ByteRead read = readByte(terminal_.get());
    switch (read.status) {
      case ByteRead::Status::Byte:
        return InputRead::ofByte(read.byte);
      case ByteRead::Status::Interrupted:
        return InputRead::interrupted(takeRedrawRequest());
      case ByteRead::Status::WouldBlock:
        if (ready == Readiness::Ready) {
          continue;  // taken meanwhile by another reader of the terminal
        }
        break;
      case ByteRead::Status::Closed:
        break;
    }
    // End of file (a hung-up terminal) or an error: no key will come.
    return InputRead::of(InputRead::Status::Closed);
  }
}

std::size_t PosixTerminalPort::readStandardInput(std::span<unsigned char> buffer) {
  return readInput(inputFd_, facts_.input == PortFacts::Input::OtherTerminal, buffer);
}

void PosixTerminalPort::writeOutput(std::span<const ScreenPiece> pieces) {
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

void PosixTerminalPort::draw(std::span<const DrawStep> steps) {
  sequences_.clear();
  appendVtSequences(steps, sequences_);
  writeAll(terminal_.get(), sequences_);
}

RawMode PosixTerminalPort::takeRawMode() {
  if (!terminal_.valid()) {
    return {};
  }
  if (!rawMode_) {
    // Waits for the foreground itself before it changes any setting.
    rawMode_.emplace(terminal_.get());
  }
  const RawMode::Outcome outcome = rawMode_->outcome();
  if (outcome != RawMode::Outcome::Held) {
    rawMode_.reset();
    return {outcome, {}};
  }
  return {outcome, lineEditingKeysOf(rawMode_->savedSettings())};
}

void PosixTerminalPort::giveBackRawMode() {
  rawMode_.reset();
}

ScreenSize PosixTerminalPort::screenSize() {
  // No cursor column: a terminal tells it only by a reply that would come
  // in among the keys typed ahead.
  winsize size{};
  return {ioctl(terminal_.get(), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0, 0};
}

RaiseOutcome PosixTerminalPort::raise(PromptSignal signal) {
  return raiseToForegroundJob(signalNumberOf(signal));
}

bool PosixTerminalPort::awaitForeground() {
  return cuepick::awaitForeground(terminal_.get());
}

RedrawRequest PosixTerminalPort::takeRedrawRequest() {
  return cuepick::takeRedrawRequest();
}

RawMode PosixTerminalPort::takeRawModeAgain() {
  if (rawMode_ && !rawMode_->stillHeld()) {
    rawMode_->replaced();
    rawMode_.reset();
  }
  return takeRawMode();
}

}  // namespace cuepick
