#pragma once

#include <string>
#include <utility>

#include "console.hpp"
#include "utf8.hpp"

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
// A lone UTF-8 lead byte is a character cut short, no byte of its own.
inline Key menuKeyOf(const TypedKey& key) {
  switch (key.kind) {
    case TypedKey::Kind::Text: {
      if (key.text.size() != 1) {
        return Key::other();
      }
      const auto byte = static_cast<unsigned char>(key.text.front());
      return utf8::continuationCount(byte) > 0 ? Key::other() : Key::ofByte(byte);
    }
    case TypedKey::Kind::Failed:
      return Key::failed();
    default:
      return Key::other();
  }
}

}  // namespace cuepick
