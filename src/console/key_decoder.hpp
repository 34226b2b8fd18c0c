#pragma once

#include <optional>

#include "console.hpp"

namespace cuepick {

// The bytes a terminal sends for key presses, one at a time.
class TerminalBytes {
 public:
  enum class Status { Byte, Timeout, Failed };
  struct Result {
    Status status;
    unsigned char byte;
  };

  virtual ~TerminalBytes() = default;
  // Waits as long as it takes for the first byte of a key press.
  virtual Result firstByte() = 0;
  // Waits briefly for a byte that belongs to the same key press; Timeout
  // when none follows.
  virtual Result followingByte() = 0;
};

// Turns terminal bytes into key presses: an escape sequence (cursor and
// function keys, Alt combinations) or a multi-byte UTF-8 character is one
// key of kind Other, so none of its bytes can act as a menu letter. A byte
// that turns out not to belong to the key before it is kept for the next key,
// so no type-ahead is lost.
class KeyDecoder {
 public:
  Key next(TerminalBytes& bytes);

 private:
  using Result = TerminalBytes::Result;

  Key escapeSequence(TerminalBytes& bytes);
  Key controlSequence(TerminalBytes& bytes);
  Key utf8Character(TerminalBytes& bytes, unsigned char lead);

  std::optional<unsigned char> pending_;
};

}  // namespace cuepick
