/*
 * Checks that keyRecordOf copies the fields of a key event, for a press and a release, and gives
 * nothing for the other event types.
 */
#include "platform/windows/key_records.hpp"

#include <gtest/gtest.h>

namespace cuepick {
namespace {

TEST(KeyRecordOf, TakesTheKeyFieldsOfAKeyEventOnly) {
  INPUT_RECORD key{};
  key.EventType = KEY_EVENT;
  key.Event.KeyEvent.bKeyDown = TRUE;
  key.Event.KeyEvent.wRepeatCount = 3;
  key.Event.KeyEvent.wVirtualKeyCode = VK_PACKET;
  key.Event.KeyEvent.wVirtualScanCode = 0x2E;
  // The first half of a surrogate pair: the unit has to come through as it is, without its second
  // half.
  key.Event.KeyEvent.uChar.UnicodeChar = 0xD83D;
  key.Event.KeyEvent.dwControlKeyState = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED | NUMLOCK_ON;
  const std::optional<KeyRecord> record = keyRecordOf(key);
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(record->keyDown);
  EXPECT_EQ(record->repeatCount, 3);
  EXPECT_EQ(record->virtualKey, VK_PACKET);
  EXPECT_EQ(record->character, 0xD83D);
  EXPECT_EQ(record->controlKeyState, RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED | NUMLOCK_ON);

  key.Event.KeyEvent.bKeyDown = FALSE;
  EXPECT_FALSE(keyRecordOf(key)->keyDown);

  for (const WORD other : {FOCUS_EVENT, MOUSE_EVENT, MENU_EVENT, WINDOW_BUFFER_SIZE_EVENT}) {
    INPUT_RECORD event{};
    // Only the type is set and the rest stays zero, so the type alone has to decide.
    event.EventType = other;
    EXPECT_EQ(keyRecordOf(event), std::nullopt) << "event type " << other;
  }
}

}  // namespace
}  // namespace cuepick
