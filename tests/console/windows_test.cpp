#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/windows/key_mode.hpp"
#include "console/windows/key_records.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/text_conversion.hpp"

namespace cuepick {
namespace {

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

struct RecordCase {
  const char* what;
  INPUT_RECORD record;
  std::optional<Key> expected;
};

TEST(KeyFromInputRecord, TellsKeyPressesFromEverythingElse) {
  constexpr DWORD altGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  INPUT_RECORD mouse{};
  mouse.EventType = MOUSE_EVENT;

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

TEST(Utf8Conversion, RoundTripsAnyValidText) {
  const std::vector<std::wstring> texts = {
      L"", L"rom.smc", L"C:\\ROMs\\r\u00f6m \u30d5\u30a1\u30a4\u30eb.smc", L"\U0001F3B5.smc"};
  for (const std::wstring& text : texts) {
    const std::optional<std::string> utf8 = utf8FromWide(text);
    ASSERT_TRUE(utf8.has_value());
    EXPECT_EQ(wideFromUtf8(*utf8), text);
  }
  EXPECT_EQ(utf8FromWide(L"\u00e9"), std::string("\xc3\xa9"));
  EXPECT_EQ(utf8FromWide(L"\U0001F3B5"), std::string("\xf0\x9f\x8e\xb5"));
}

TEST(Utf8Conversion, RefusesInvalidText) {
  EXPECT_EQ(wideFromUtf8("r\xffm"), std::nullopt);
  EXPECT_EQ(wideFromUtf8("\xc3"), std::nullopt);
  const wchar_t loneSurrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'b'};
  EXPECT_EQ(utf8FromWide(std::wstring_view(loneSurrogate, 3)), std::nullopt);
}

TEST(KeyMode, TheControlHandlerGivesTheConsoleItsModeBack) {
  const Handle input(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
  DWORD own = 0;
  if (!input.valid() || GetConsoleMode(input.get(), &own) == FALSE) {
    GTEST_SKIP() << "the test runs without a console";
  }
  const auto mode = [&input] {
    DWORD now = 0;
    GetConsoleMode(input.get(), &now);
    return now;
  };
  // The system calls the handler on a thread of its own.
  const auto controlEvent = [](DWORD event) {
    BOOL handled = TRUE;
    std::thread([&handled, event] { handled = restoreConsoleModeOnControlEvent(event); }).join();
    return handled;
  };
  {
    const KeyMode keyMode(input.get());
    ASSERT_TRUE(keyMode.active());
    ASSERT_NE(mode(), own);
    // FALSE: the default action, ending the process, follows.
    EXPECT_EQ(controlEvent(CTRL_BREAK_EVENT), FALSE);
    EXPECT_EQ(mode(), own);
  }
  // With no key being read the handler leaves the console alone.
  const DWORD other = own ^ ENABLE_ECHO_INPUT;
  ASSERT_NE(SetConsoleMode(input.get(), other), FALSE);
  EXPECT_EQ(controlEvent(CTRL_CLOSE_EVENT), FALSE);
  EXPECT_EQ(mode(), other);
  SetConsoleMode(input.get(), own);
}

}  // namespace
}  // namespace cuepick
