#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "console.hpp"
#include "typed_key.hpp"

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
// function keys, Alt combinations, mouse reports) or, on a UTF-8 terminal, a
// multi-byte character is one key, so none of its bytes can act as a menu
// letter or become entry data. The markers a terminal puts around pasted
// text are no key at all. A byte that turns out not to belong to the key
// before it is kept for the next key, so no type-ahead is lost.
//
// A control sequence starts with Esc only. The 8-bit introducer (0x9B) is a
// character like any other byte past 0x7F: a letter on an 8-bit terminal, a
// broken character on a UTF-8 one. Terminals send Esc [ for their keys, and
// taking 0x9B for one would swallow what is typed after a stray byte.
class KeyDecoder {
 public:
  // A terminal sends Alt with a key in one write, so its two bytes come
  // together; a person pressing Esc and then a letter is slower than this.
  static constexpr std::chrono::milliseconds kSameWriteGap{50};
  // How far apart the bytes of one control sequence or character may arrive
  // over a slow link (ssh); a lone Esc is answered after this long.
  static constexpr std::chrono::milliseconds kSlowLinkGap{250};

  // The next key: a byte or a whole character, an editing key, or Ignored
  // for any other key press.
  TypedKey next(TerminalBytes& bytes);

  // How the terminal encodes a character: a UTF-8 sequence (the start), or
  // one byte, which is then a key as soon as it arrives.
  void setUtf8(bool utf8) { utf8_ = utf8; }

 private:
  using Result = TerminalBytes::Result;

  // One key press as read, before it is told as a typed key.
  struct Press {
    enum class Kind {
      Byte,         // `text` holds the byte
      Character,    // `text` holds its UTF-8 bytes (fewer when cut short)
      Sequence,     // a complete control sequence: `introducer`, `parameters`, `final`
      Other,        // any other key press that is no data
      PasteMarker,  // no key
      Failed
    };
    Kind kind = Kind::Failed;
    std::string text;
    char introducer = 0;  // '[' or 'O'
    std::string parameters;
    char final = 0;

    static Press of(Kind kind) { return {kind, {}, 0, {}, 0}; }
    static Press ofText(Kind kind, std::string text) { return {kind, std::move(text), 0, {}, 0}; }
  };

  Press read(TerminalBytes& bytes);
  Press escapeSequence(TerminalBytes& bytes);
  Press controlSequence(TerminalBytes& bytes, char introducer, Press ifNothingFollows);
  Press utf8Character(TerminalBytes& bytes, unsigned char lead);

  std::optional<unsigned char> pending_;
  bool utf8_ = true;
};

}  // namespace cuepick
