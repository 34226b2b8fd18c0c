/*
 * Turns console key records into a queue of presses and hands them out one at a time as typed
 * keys. take() drops the records that are no press and sends those with a character through
 * character(), which holds back a first surrogate half until its partner comes. Completed presses
 * go through press(), which queues a half still waiting before them, so the order typed is kept.
 * next() empties the queue by repeat count and leaves the choice of typed key to typedKeyOf().
 */
#include "key_record_decoder.hpp"

#include <vector>

#include "utf16.hpp"
#include "utf8.hpp"

namespace cuepick {
namespace {

using utf16::isFirstHalf;
using utf16::isSecondHalf;
using utf16::kReplacementCodePoint;

bool isModifierOrLockKey(std::uint16_t virtualKey) {
  switch (virtualKey) {
    case KeyRecord::kShift:
    case KeyRecord::kLeftShift:
    case KeyRecord::kRightShift:
    case KeyRecord::kControl:
    case KeyRecord::kLeftControl:
    case KeyRecord::kRightControl:
    case KeyRecord::kAlt:
    case KeyRecord::kLeftAlt:
    case KeyRecord::kRightAlt:
    case KeyRecord::kLeftWindows:
    case KeyRecord::kRightWindows:
    case KeyRecord::kCapsLock:
    case KeyRecord::kNumLock:
    case KeyRecord::kScrollLock:
      return true;
    default:
      return false;
  }
}

// A digit key of the numeric keypad, with Num Lock on or off (then it is
// reported as the cursor key printed on it, without the enhanced-key bit).
bool isKeypadDigit(const KeyRecord& record) {
  if (record.virtualKey >= KeyRecord::kNumpad0 && record.virtualKey <= KeyRecord::kNumpad9) {
    return true;
  }
  // With this bit set, Left or Home comes from the cursor block, so with Alt it is a press of its
  // own and no digit.
  if ((record.controlKeyState & KeyRecord::kEnhancedKey) != 0) {
    return false;
  }
  switch (record.virtualKey) {
    case KeyRecord::kInsert:
    case KeyRecord::kEnd:
    case KeyRecord::kDown:
    case KeyRecord::kPageDown:
    case KeyRecord::kLeft:
    case KeyRecord::kClear:
    case KeyRecord::kRight:
    case KeyRecord::kHome:
    case KeyRecord::kUp:
    case KeyRecord::kPageUp:
      return true;
    default:
      return false;
  }
}

bool isAltRelease(const KeyRecord& record) {
  return !record.keyDown &&
         (record.virtualKey == KeyRecord::kAlt || record.virtualKey == KeyRecord::kLeftAlt ||
          record.virtualKey == KeyRecord::kRightAlt);
}

}  // namespace

void KeyRecordDecoder::take(const KeyRecord& record) {
  if (isAltRelease(record)) {
    // Alt+numpad: the release carries the composed character, if any.
    if (record.character != 0) {
      // Alt is passed as false here, or typedKeyOf() would ignore the composed character.
      character(record.character, ConsoleKey{0, record.virtualKey, false}, 1);
    }
    return;
  }
  // Returning here leaves a waiting first half alone, so a release or a Shift record between two
  // halves does not split the pair.
  if (!record.keyDown || isModifierOrLockKey(record.virtualKey)) {
    return;
  }
  const std::uint32_t state = record.controlKeyState;
  const bool alt = (state & (KeyRecord::kLeftAltPressed | KeyRecord::kRightAltPressed)) != 0;
  const bool ctrl = (state & (KeyRecord::kLeftCtrlPressed | KeyRecord::kRightCtrlPressed)) != 0;
  // State 0x9 (right Alt and left Ctrl) gives false, so an AltGr character stays text; 0x1 alone
  // gives true.
  const bool altOnly = alt && !ctrl;
  if (altOnly && record.character == 0 && isKeypadDigit(record)) {
    return;  // a digit of a character composed with Alt
  }
  const ConsoleKey key{0, record.virtualKey, altOnly};
  if (record.character == 0) {
    press(key, record.repeatCount);
  } else {
    character(record.character, key, record.repeatCount);
  }
}

void KeyRecordDecoder::character(char16_t unit, const ConsoleKey& key, std::uint16_t repeatCount) {
  ConsoleKey typed = key;
  if (isSecondHalf(unit) && firstHalf_) {
    typed.character = utf16::combine(firstHalf_->unit, unit);
    // Cleared before press(), which would otherwise queue the used half as U+FFFD too. Example:
    // D83D then DE00 is the one press U+1F600.
    firstHalf_.reset();
    press(typed, repeatCount);
    return;
  }
  if (isFirstHalf(unit)) {
    // A second first half shows that the earlier one has lost its partner, so that one is queued
    // before being overwritten.
    standLoneHalf();
    firstHalf_ = FirstHalf{unit, key.virtualKey, repeatCount};
    return;
  }
  typed.character = isSecondHalf(unit) ? kReplacementCodePoint : char32_t{unit};
  press(typed, repeatCount);
}

void KeyRecordDecoder::press(const ConsoleKey& key, std::uint16_t repeatCount) {
  standLoneHalf();
  queue(key, repeatCount);
}

void KeyRecordDecoder::standLoneHalf() {
  if (firstHalf_) {
    queue(ConsoleKey{kReplacementCodePoint, firstHalf_->virtualKey, false},
          firstHalf_->repeatCount);
    firstHalf_.reset();
  }
}

void KeyRecordDecoder::queue(const ConsoleKey& key, std::uint16_t repeatCount) {
  // A key-down record is a press even when it claims to repeat none.
  waiting_.push_back({key, repeatCount == 0 ? 1U : repeatCount});
}

std::optional<TypedKey> KeyRecordDecoder::next() {
  if (waiting_.empty()) {
    return std::nullopt;
  }
  Presses& front = waiting_.front();
  // Copied, since pop_front() below ends the life of what `front` refers to.
  const ConsoleKey key = front.key;
  // queue() stores at least 1, so this cannot wrap; a count of 3 gives three calls the same key
  // and the third removes the entry.
  if (--front.count == 0) {
    waiting_.pop_front();
  }
  return typedKeyOf(key);
}

TypedKey typedKeyOf(const ConsoleKey& key) {
  // Tested before the character, so that Alt+A does not type an "a".
  if (key.alt) {
    return TypedKey::of(TypedKey::Kind::Ignored);
  }
  if (key.character != 0) {
    std::vector<unsigned char> utf8;
    utf8::append(key.character, utf8);
    return TypedKey::ofText({utf8.begin(), utf8.end()});
  }
  switch (key.virtualKey) {
    case KeyRecord::kLeft:
      return TypedKey::of(TypedKey::Kind::Left);
    case KeyRecord::kRight:
      return TypedKey::of(TypedKey::Kind::Right);
    case KeyRecord::kHome:
      return TypedKey::of(TypedKey::Kind::Home);
    case KeyRecord::kEnd:
      return TypedKey::of(TypedKey::Kind::End);
    case KeyRecord::kDelete:
      return TypedKey::of(TypedKey::Kind::Delete);
    default:
      return TypedKey::of(TypedKey::Kind::Ignored);
  }
}

}  // namespace cuepick
