#pragma once

// Console input records as the menu's keys.

#include <optional>

#include "console/console.hpp"
#include "platform/windows/windows_api.hpp"

namespace cuepick {

// What one console input record means for the menu: nothing for records that
// are no key press (releases, Shift, Ctrl, Alt, the lock keys alone, focus and
// mouse events), otherwise the key. A key without a character, and an Alt
// combination, is one key of kind Other; AltGr (Ctrl+Alt) characters are
// ordinary characters.
std::optional<Key> keyFromInputRecord(const INPUT_RECORD& record);

}  // namespace cuepick
