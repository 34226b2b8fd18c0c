/*
 * Builds console input records by hand and checks which key, if any, keyFromInputRecord makes of
 * each. One table holds the records with the expected results, and one loop compares them, so a
 * new case is one more row. No console is read, so the test needs none.
 */
#include "console/windows/key_records.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace cuepick {
namespace {

// The record starts zeroed, so the scan code stays 0. `character` is one UTF-16 unit, 0 for a key
// that types nothing, and `state` combines the modifier and lock bits.
INPUT_RECORD keyRecord(bool down, WORD virtualKey, wchar_t character, DWORD state = 0) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// `expected` is empty where the record must give no key at all, which differs from Key::other(), a
// key press without a byte of its own.
struct RecordCase {
  const char* what;
  INPUT_RECORD record;
  std::optional<Key> expected;
};

TEST(KeyFromInputRecord, TellsKeyPressesFromEverythingElse) {
  // Windows reports AltGr as right Alt together with left Ctrl. Right Alt on its own therefore
  // counts as Alt and gives Key::other(), while both bits with '@' give the typed byte.
  constexpr DWORD altGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  INPUT_RECORD mouse{};
  mouse.EventType = MOUSE_EVENT;

  // Only ASCII characters are expected as bytes: 0xFF must become Key::other(), not byte 0xFF. A
  // character beyond U+FFFF comes as two records, so the first half gives the key and the second
  // gives nothing, or one emoji would count as two keys.
  const std::vector<RecordCase> cases = {
      {"c pressed", keyRecord(true, 'C', L'c'), Key::ofByte('c')},
      {"c released", keyRecord(false, 'C', L'c'), std::nullopt},
      {"Shift+c", keyRecord(true, 'C', L'C', SHIFT_PRESSED), Key::ofByte('C')},
      {"Shift alone", keyRecord(true, VK_SHIFT, 0, SHIFT_PRESSED), std::nullopt},
      {"Ctrl alone", keyRecord(true, VK_CONTROL, 0, LEFT_CTRL_PRESSED), std::nullopt},
      {"Alt alone", keyRecord(true, VK_MENU, 0, LEFT_ALT_PRESSED), std::nullopt},
      {"Caps Lock", keyRecord(true, VK_CAPITAL, 0, CAPSLOCK_ON), std::nullopt},
      {"Num Lock", keyRecord(true, VK_NUMLOCK, 0, NUMLOCK_ON), std::nullopt},
      {"Scroll Lock", keyRecord(true, VK_SCROLL, 0), std::nullopt},
      {"Up arrow", keyRecord(true, VK_UP, 0, ENHANCED_KEY), Key::other()},
      {"F10", keyRecord(true, VK_F10, 0), Key::other()},
      {"Ctrl+F5", keyRecord(true, VK_F5, 0, LEFT_CTRL_PRESSED), Key::other()},
      {"Delete", keyRecord(true, VK_DELETE, 0, ENHANCED_KEY), Key::other()},
      {"Alt+c", keyRecord(true, 'C', L'c', LEFT_ALT_PRESSED), Key::other()},
      {"Right Alt+d without AltGr", keyRecord(true, 'D', L'd', RIGHT_ALT_PRESSED), Key::other()},
      {"AltGr+q typing @", keyRecord(true, 'Q', L'@', altGr), Key::ofByte('@')},
      {"Ctrl+Alt+e typing a euro sign", keyRecord(true, 'E', 0x20AC, altGr), Key::other()},
      {"Ctrl+C", keyRecord(true, 'C', 3, LEFT_CTRL_PRESSED), Key::ofByte(3)},
      {"Esc", keyRecord(true, VK_ESCAPE, 0x1B), Key::ofByte(0x1B)},
      {"Enter", keyRecord(true, VK_RETURN, L'\r'), Key::ofByte('\r')},
      {"Latin small y with diaeresis", keyRecord(true, 0, 0xFF), Key::other()},
      {"first half of an emoji", keyRecord(true, VK_PACKET, 0xD83D), Key::other()},
      {"second half of an emoji", keyRecord(true, VK_PACKET, 0xDE00), std::nullopt},
      {"focus change", focus, std::nullopt},
      {"mouse", mouse, std::nullopt},
  };
  for (const RecordCase& c : cases) {
    EXPECT_EQ(keyFromInputRecord(c.record), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace cuepick
