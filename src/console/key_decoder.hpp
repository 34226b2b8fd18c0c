#pragma once

#include <chrono>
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
  // Waits at most `within` for a byte that belongs to the same key press;
  // Timeout when none comes in that time.
  virtual Result followingByte(std::chrono::milliseconds within) = 0;
};

// Turns terminal bytes into key presses: an escape sequence (cursor and
// function keys, Alt combinations) or a multi-byte UTF-8 character is one
// key of kind Other, so none of its bytes can act as a menu letter. A byte
// that turns out not to belong to the key before it is kept for the next key,
// so no type-ahead is lost.
class KeyDecoder {
 public:
  // A terminal sends Alt with a key in one write, so its two bytes come
  // together; a person pressing Esc and then a letter is slower than this.
  static constexpr std::chrono::milliseconds kSameWriteGap{50};
  // How far apart the bytes of one control sequence or character may arrive
  // over a slow link (ssh); a lone Esc is answered after this long.
  static constexpr std::chrono::milliseconds kSlowLinkGap{250};

  Key next(TerminalBytes& bytes);

 private:
  using Result = TerminalBytes::Result;

  Key escapeSequence(TerminalBytes& bytes);
  Key controlSequence(TerminalBytes& bytes, Key ifNothingFollows);
  Key utf8Character(TerminalBytes& bytes, unsigned char lead);

  std::optional<unsigned char> pending_;
};

}  // namespace cuepick
