#pragma once

// Waits and I/O on descriptors: the terminal keys come from, standard input,
// and output that must arrive whole.

#include <cstddef>
#include <span>
#include <string_view>

namespace cuepick {

enum class Readiness { Ready, TimedOut, Interrupted, Failed };

// Writes all of `text`, through interrupted and partial writes and a
// non-blocking descriptor; false when it cannot.
bool writeAll(int fd, std::string_view text);

// Waits until the terminal in raw mode can be read, at most `timeoutMillis`
// (-1: no limit). A signal that asks for a redraw ends the wait
// (Interrupted), also one that came just before it.
Readiness waitForTerminal(int fd, int timeoutMillis);

// One byte read from `fd`.
struct ByteRead {
  enum class Status { Byte, Interrupted, WouldBlock, Closed };
  Status status;
  unsigned char byte;
};
ByteRead readByte(int fd);

// Reads standard input into `buffer`: how many bytes it stored, 0 at the
// end or on an error. A `terminal` (not the one keys come from) gives no
// more than it has released.
std::size_t readInput(int fd, bool terminal, std::span<unsigned char> buffer);

// A closed standard descriptor is filled with /dev/null where it can be,
// so that nothing opened later takes its number.
void fillClosedStandardDescriptors();

}  // namespace cuepick
