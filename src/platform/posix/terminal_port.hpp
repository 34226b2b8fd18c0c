#pragma once

// The terminal port on Linux, macOS and other POSIX systems: the controlling
// terminal, standard input and output, and the signals, as system calls.

#include <optional>
#include <string_view>

#include "console/key_decoder.hpp"
#include "console/terminal_port.hpp"
#include "platform/posix/file_descriptor.hpp"
#include "platform/posix/key_mode.hpp"

namespace cuepick {

class PosixTerminalPort final : public TerminalPort {
 public:
  // `terminal` is where keys come from (the controlling terminal, or none);
  // `inputFd`, `outputFd` and `errorFd` are the standard descriptors.
  // `movesCursor` is false for a terminal that moves no cursor (TERM=dumb).
  PosixTerminalPort(FileDescriptor terminal, int inputFd, int outputFd, int errorFd,
                    bool movesCursor);

  bool outputIsTerminal() const override { return outputIsTerminal_; }
  bool inputIsTerminal() const override { return inputIsTerminal_; }
  bool movesCursor() const override { return movesCursor_; }
  bool ownsWindow() const override { return false; }

  void writeScreen(std::span<const ScreenPiece> pieces) override;
  void writeError(std::string_view text) override;
  void echo(std::string_view text) override;

  KeyModeOutcome takeKeyMode() override;
  void releaseKeyMode() override;
  LineEditingKeys lineEditingKeys() override;
  CellWidths* cellWidths() override { return nullptr; }
  bool awaitForeground() override;
  RedrawRequest takeRedrawRequest() override;
  int columns() override;
  int cursorColumn() override;

  Key readKey(const WaitInterrupted& interrupted) override;
  TypedKey readTypedKey(const WaitInterrupted& interrupted) override;
  RaiseOutcome raise(PromptSignal signal) override;

  TokenReader::Fill standardInput(LineRead editedLine) override;

 private:
  FileDescriptor terminal_;
  int inputFd_;
  int outputFd_;
  int errorFd_;
  bool outputIsTerminal_;
  bool inputIsTerminal_;
  bool movesCursor_;
  // The same decoder for the menu and the prompt: a byte it kept after a
  // menu key is the prompt's first.
  KeyDecoder keys_;
  std::optional<KeyMode> keyMode_;
};

}  // namespace cuepick
