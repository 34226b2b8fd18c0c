#pragma once

// The console port on Linux, macOS and other POSIX systems: the controlling
// terminal, standard input and output, as system calls.

#include <optional>
#include <string>
#include <string_view>

#include "console/console_port.hpp"
#include "platform/posix/file_descriptor.hpp"
#include "platform/posix/raw_mode.hpp"

namespace cuepick {

class PosixTerminalPort final : public ConsolePort, private JobControl {
 public:
  // `terminal` is where keys come from (the controlling terminal, or none);
  // `inputFd`, `outputFd` and `errorFd` are the standard descriptors.
  // `movesCursor` is false for a terminal that moves no cursor (TERM=dumb).
  // `characterLocale`: see PortFacts.
  PosixTerminalPort(FileDescriptor terminal, int inputFd, int outputFd, int errorFd,
                    bool movesCursor, std::string characterLocale);

  const PortFacts& facts() const override { return facts_; }

  InputRead readKeyInput(std::optional<std::chrono::milliseconds> within) override;
  std::size_t readStandardInput(std::span<unsigned char> buffer) override;

  void writeOutput(std::span<const ScreenPiece> pieces) override;
  void writeError(std::string_view text) override;
  void draw(std::span<const DrawStep> steps) override;

  RawMode takeRawMode() override;
  void giveBackRawMode() override;
  ScreenSize screenSize() override;

  RaiseOutcome raise(PromptSignal signal) override;

 private:
  bool awaitForeground() override;
  RedrawRequest takeRedrawRequest() override;
  RawMode takeRawModeAgain() override;

  FileDescriptor terminal_;
  int inputFd_;
  int outputFd_;
  int errorFd_;
  PortFacts facts_;
  std::optional<HeldRawMode> rawMode_;
  // The sequences of the last drawing, its room kept from key to key.
  std::string sequences_;
};

}  // namespace cuepick
