#pragma once

// What the tests type into the console and bring through a pipe, as a
// redirected standard input.

#include <string>

#include "platform/windows/windows_api.hpp"

namespace cuepick {

inline INPUT_RECORD keyPress(wchar_t character, WORD virtualKey, DWORD state = 0) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

struct Pipe {
  Pipe() { CreatePipe(&readEnd, &writeEnd, nullptr, 0); }
  void bring(const std::string& bytes) const {
    DWORD written = 0;
    WriteFile(writeEnd, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  HANDLE readEnd = INVALID_HANDLE_VALUE;
  HANDLE writeEnd = INVALID_HANDLE_VALUE;
};

}  // namespace cuepick
