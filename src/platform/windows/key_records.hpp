#pragma once

// Console input records in the portable form the key record decoder takes.

#include <optional>

#include "console/key_record_decoder.hpp"
#include "platform/windows/windows_api.hpp"

namespace cuepick {

// The key record an input record holds; nothing for focus, mouse, menu and
// buffer-size events.
std::optional<KeyRecord> keyRecordOf(const INPUT_RECORD& record);

}  // namespace cuepick
