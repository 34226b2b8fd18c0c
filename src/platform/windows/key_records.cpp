/*
 * Turns a console input record into the portable KeyRecord, passing key codes and control-key bits
 * through unchanged. The compile-time checks tie KeyRecord's constants to the Windows ones, which
 * is what makes plain copying correct.
 */
#include "platform/windows/key_records.hpp"

namespace cuepick {

// wVirtualKeyCode is copied untranslated, so a constant that differed from its VK_ value would
// stand for another key; the build stops instead.
static_assert(KeyRecord::kClear == VK_CLEAR && KeyRecord::kShift == VK_SHIFT &&
              KeyRecord::kControl == VK_CONTROL && KeyRecord::kAlt == VK_MENU &&
              KeyRecord::kCapsLock == VK_CAPITAL && KeyRecord::kPageUp == VK_PRIOR &&
              KeyRecord::kPageDown == VK_NEXT && KeyRecord::kEnd == VK_END &&
              KeyRecord::kHome == VK_HOME && KeyRecord::kLeft == VK_LEFT &&
              KeyRecord::kUp == VK_UP && KeyRecord::kRight == VK_RIGHT &&
              KeyRecord::kDown == VK_DOWN && KeyRecord::kInsert == VK_INSERT &&
              KeyRecord::kDelete == VK_DELETE && KeyRecord::kLeftWindows == VK_LWIN &&
              KeyRecord::kRightWindows == VK_RWIN && KeyRecord::kNumpad0 == VK_NUMPAD0 &&
              KeyRecord::kNumpad9 == VK_NUMPAD9 && KeyRecord::kNumLock == VK_NUMLOCK &&
              KeyRecord::kScrollLock == VK_SCROLL && KeyRecord::kLeftShift == VK_LSHIFT &&
              KeyRecord::kRightShift == VK_RSHIFT && KeyRecord::kLeftControl == VK_LCONTROL &&
              KeyRecord::kRightControl == VK_RCONTROL && KeyRecord::kLeftAlt == VK_LMENU &&
              KeyRecord::kRightAlt == VK_RMENU);
// dwControlKeyState is copied whole, so these masks must match bit for bit; bits not listed here
// are carried along too.
static_assert(KeyRecord::kRightAltPressed == RIGHT_ALT_PRESSED &&
              KeyRecord::kLeftAltPressed == LEFT_ALT_PRESSED &&
              KeyRecord::kRightCtrlPressed == RIGHT_CTRL_PRESSED &&
              KeyRecord::kLeftCtrlPressed == LEFT_CTRL_PRESSED &&
              KeyRecord::kEnhancedKey == ENHANCED_KEY);

std::optional<KeyRecord> keyRecordOf(const INPUT_RECORD& record) {
  // Event is a union, and KeyEvent is its valid member only for this event type.
  if (record.EventType != KEY_EVENT) {
    return std::nullopt;
  }
  const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
  // Releases are returned as well, marked by a false first value, and a repeat count above 1 stays
  // in one record.
  return KeyRecord{event.bKeyDown != FALSE, event.wRepeatCount, event.wVirtualKeyCode,
                   static_cast<char16_t>(event.uChar.UnicodeChar), event.dwControlKeyState};
}

}  // namespace cuepick
