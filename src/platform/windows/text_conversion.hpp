#pragma once

// Conversions between the UTF-16 of the Windows API and the program's UTF-8;
// nothing when the text is not valid in its encoding.

#include <optional>
#include <string>
#include <string_view>

namespace cuepick {

std::optional<std::string> utf8FromWide(std::wstring_view wide);
std::optional<std::wstring> wideFromUtf8(std::string_view utf8);

}  // namespace cuepick
