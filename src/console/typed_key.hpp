#pragma once

#include <string>
#include <utility>

#include "console.hpp"

namespace cuepick {

// One key press, as both decoders tell it: a terminal's bytes
// (KeyDecoder) and the Windows console's key records (KeyRecordDecoder).
// The line editor takes it as a character for the entry or one of the
// editing keys; the menu takes its byte (menuKeyOf).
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

// The key at the menu: a key that typed one byte is that byte; any other
// key is Other, so that no part of a longer key is taken for a menu letter.
// (A UTF-8 character cut short to its lead byte is that byte, which no
// letter is.)
inline Key menuKeyOf(const TypedKey& key) {
  switch (key.kind) {
    case TypedKey::Kind::Text:
      return key.text.size() == 1 ? Key::ofByte(static_cast<unsigned char>(key.text.front()))
                                  : Key::other();
    case TypedKey::Kind::Failed:
      return Key::failed();
    default:
      return Key::other();
  }
}

}  // namespace cuepick
