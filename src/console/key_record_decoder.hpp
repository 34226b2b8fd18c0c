#pragma once

// Key presses as the Windows console reports them, one key record each,
// turned into typed keys. The records are mirrored in a portable form so that the
// decoding is the same code, and tested the same way, on every platform.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "console.hpp"
#include "typed_key.hpp"

namespace cuepick {

// The fields of a console key record (KEY_EVENT_RECORD) that say which key
// it is, with the console's values for keys and states.
struct KeyRecord {
  bool keyDown = false;
  std::uint16_t repeatCount = 1;
  std::uint16_t virtualKey = 0;
  char16_t character = 0;  // a UTF-16 code unit; 0 when the key types none
  std::uint32_t controlKeyState = 0;

  // The console's virtual-key codes that decoding looks at.
  enum VirtualKey : std::uint16_t {
    kClear = 0x0C,
    kShift = 0x10,
    kControl = 0x11,
    kAlt = 0x12,  // VK_MENU
    kCapsLock = 0x14,
    kPageUp = 0x21,
    kPageDown = 0x22,
    kEnd = 0x23,
    kHome = 0x24,
    kLeft = 0x25,
    kUp = 0x26,
    kRight = 0x27,
    kDown = 0x28,
    kInsert = 0x2D,
    kDelete = 0x2E,
    kLeftWindows = 0x5B,
    kRightWindows = 0x5C,
    kNumpad0 = 0x60,
    kNumpad9 = 0x69,
    kNumLock = 0x90,
    kScrollLock = 0x91,
    kLeftShift = 0xA0,
    kRightShift = 0xA1,
    kLeftControl = 0xA2,
    kRightControl = 0xA3,
    kLeftAlt = 0xA4,
    kRightAlt = 0xA5,
  };
  // The bits of `controlKeyState` that decoding looks at.
  enum ControlKeyState : std::uint32_t {
    kRightAltPressed = 0x1,
    kLeftAltPressed = 0x2,
    kRightCtrlPressed = 0x4,
    kLeftCtrlPressed = 0x8,
    kEnhancedKey = 0x100,  // a key of the cursor block, not of the numeric keypad
  };
};

// One key press decoded from the records, before it is told as a typed key.
struct ConsoleKey {
  char32_t character = 0;  // what it types; 0 for a key that types nothing
  std::uint16_t virtualKey = 0;
  bool alt = false;  // held with Alt; AltGr (Ctrl+Alt) is no Alt here
  friend constexpr bool operator==(const ConsoleKey&, const ConsoleKey&) = default;
};

// Turns key records into typed keys. A record with a repeat count of n (a
// held key while the program was busy) is n presses. A character beyond
// U+FFFF comes as two records, one per surrogate half, and is one press; a
// half without its partner is U+FFFD, as soon as the partner can no longer
// come: a record of another key, or no record within kSecondHalfWait. The
// character composed with Alt and the numeric keypad comes with the release
// of Alt and is one press; the keypad digits pressed for it are none.
// Releases, and modifier and lock keys alone, are no presses.
class KeyRecordDecoder {
 public:
  // The console puts both halves of a pair in its input at once; a second
  // half that has not come this long after the first never comes.
  static constexpr std::chrono::milliseconds kSecondHalfWait{50};

  // Takes one record; the presses it completes are handed out by next(),
  // after those still waiting.
  void take(const KeyRecord& record);
  // A first half waits for its second: the next record is waited for at
  // most kSecondHalfWait, and noSecondHalf() told when none came.
  bool awaitsSecondHalf() const { return firstHalf_.has_value(); }
  // The first half stands alone: it is a press of U+FFFD, shown while the
  // line is still being edited, rather than only with the key after it.
  void noSecondHalf() { standLoneHalf(); }
  // The next press not handed out yet, as typedKeyOf() tells it.
  std::optional<TypedKey> next();

 private:
  struct Presses {
    ConsoleKey key;
    std::uint32_t count = 0;
  };
  struct FirstHalf {
    char16_t unit = 0;
    std::uint16_t virtualKey = 0;
    std::uint16_t repeatCount = 0;
  };
  void press(const ConsoleKey& key, std::uint16_t repeatCount);
  // A character's code unit: a first half waits for the second.
  void character(char16_t unit, const ConsoleKey& key, std::uint16_t repeatCount);
  // A first half that no second half follows becomes U+FFFD.
  void standLoneHalf();
  void queue(const ConsoleKey& key, std::uint16_t repeatCount);

  std::deque<Presses> waiting_;
  std::optional<FirstHalf> firstHalf_;
};

// What a press is: its character as UTF-8 text, or one of the editing keys
// (the arrows Left and Right, Home, End, Delete); any other key without a
// character, and any Alt combination, is Ignored.
TypedKey typedKeyOf(const ConsoleKey& key);

}  // namespace cuepick
