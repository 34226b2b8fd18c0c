/*
 * Converts text between UTF-8 and UTF-16 in two calls to the system: the first measures the
 * result, the second fills a string of that size. Malformed input gives nothing rather than
 * replacement characters.
 */
#include "platform/windows/text_conversion.hpp"

#include <limits>

#include "platform/windows/windows_api.hpp"

namespace cuepick {

std::optional<std::string> utf8FromWide(std::wstring_view wide) {
  // The system call fails on a length of 0, so without this an empty text would look invalid.
  if (wide.empty()) {
    return std::string();
  }
  // The system call takes its length as an int; a larger size would be cut by the cast below.
  if (wide.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  const int wideLength = static_cast<int>(wide.size());
  // The length is passed explicitly, so no terminating null is needed or counted: the single unit
  // U+00E9 gives 2 bytes.
  const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), wideLength,
                                         nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return std::nullopt;
  }
  std::string utf8(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), wideLength, utf8.data(),
                          length, nullptr, nullptr) != length) {
    return std::nullopt;
  }
  return utf8;
}

std::optional<std::wstring> wideFromUtf8(std::string_view utf8) {
  if (utf8.empty()) {
    return std::wstring();
  }
  if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  const int utf8Length = static_cast<int>(utf8.size());
  // Counts UTF-16 units, not characters: the 4 bytes of U+1F600 give 2, a surrogate pair.
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), utf8Length, nullptr, 0);
  if (length <= 0) {
    return std::nullopt;
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), utf8Length, wide.data(),
                          length) != length) {
    return std::nullopt;
  }
  return wide;
}

}  // namespace cuepick
