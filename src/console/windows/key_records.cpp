#include "console/windows/key_records.hpp"

namespace cuepick {
namespace {

bool isModifierOrLockKey(WORD virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<Key> keyFromInputRecord(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT) {
    return std::nullopt;
  }
  const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
  if (event.bKeyDown == FALSE || isModifierOrLockKey(event.wVirtualKeyCode)) {
    return std::nullopt;
  }

  const wchar_t character = event.uChar.UnicodeChar;
  if (character == 0) {
    // Cursor, function, editing keys: no character, so never a menu letter.
    return Key::other();
  }
  const DWORD state = event.dwControlKeyState;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  if (alt && !ctrl) {
    // Alt+C carries the character c; it must not open slot C. AltGr is
    // reported as Ctrl+Alt and types an ordinary character.
    return Key::other();
  }
  if (character >= 0xDC00 && character <= 0xDFFF) {
    // The second half of a character beyond U+FFFF arrives as a record of
    // its own; the first half already was the key press.
    return std::nullopt;
  }
  if (character > 0x7F) {
    return Key::other();
  }
  return Key::ofByte(static_cast<unsigned char>(character));
}

}  // namespace cuepick
