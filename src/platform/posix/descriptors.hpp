#pragma once

// Waits and I/O on descriptors: the terminal keys come from, standard input
// for the token reader, and output that must arrive whole.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "console/key_decoder.hpp"
#include "console/terminal_port.hpp"
#include "console/token_reader.hpp"

namespace cuepick {

enum class Readiness { Ready, TimedOut, Interrupted, Failed };

// Writes all of `text`, through interrupted and partial writes and a
// non-blocking descriptor; false when it cannot.
bool writeAll(int fd, std::string_view text);

// Terminal bytes from the key-mode terminal descriptor. `interrupted` is
// called when a signal cut a wait or a read short: the program may have been
// stopped and continued, or the terminal resized; when it answers false, no
// byte comes.
class TerminalReader final : public TerminalBytes {
 public:
  TerminalReader(int fd, const WaitInterrupted& interrupted) : fd_(fd), interrupted_(interrupted) {}

  Result firstByte() override;
  Result followingByte(std::chrono::milliseconds within) override;

 private:
  std::optional<Result> readAfter(Readiness ready);

  int fd_;
  const WaitInterrupted& interrupted_;
};

// Standard input for the token reader when it is not the terminal keys come
// from (that one is edited by the console itself).
TokenReader::Fill standardInputFill(int fd, bool terminal);

// A closed standard descriptor is filled with /dev/null where it can be,
// so that nothing opened later takes its number.
void fillClosedStandardDescriptors();

}  // namespace cuepick
