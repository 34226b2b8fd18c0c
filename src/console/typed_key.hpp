#pragma once

#include <string>
#include <utility>

namespace cuepick {

// One key typed at the prompt, as the line editor takes it: a character for
// the entry or one of the editing keys. A terminal's key decoder and the
// Windows console's key records both come down to this.
struct TypedKey {
  enum class Kind {
    Text,     // `text` holds one byte, or one whole UTF-8 character
    Left,     // the cursor one character back
    Right,    // the cursor one character on
    Home,     // the cursor to the entry's start
    End,      // the cursor to the entry's end
    Delete,   // removes the character under the cursor
    Ignored,  // any other key: no data, nothing to do
    Failed    // the key source can no longer deliver keys
  };
  Kind kind = Kind::Failed;
  std::string text;

  static TypedKey ofText(std::string text) { return {Kind::Text, std::move(text)}; }
  static TypedKey of(Kind kind) { return {kind, {}}; }
  friend bool operator==(const TypedKey&, const TypedKey&) = default;
};

}  // namespace cuepick
