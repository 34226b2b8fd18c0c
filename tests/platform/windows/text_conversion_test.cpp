/*
 * Checks that UTF-8 and UTF-16 convert both ways without loss, and that malformed input gives
 * nullopt, not replacement characters.
 */
#include "platform/windows/text_conversion.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace cuepick {
namespace {

TEST(Utf8Conversion, RoundTripsAnyValidText) {
  const std::vector<std::wstring> texts = {
      L"", L"rom.smc", L"C:\\ROMs\\r\u00f6m \u30d5\u30a1\u30a4\u30eb.smc", L"\U0001F3B5.smc"};
  for (const std::wstring& text : texts) {
    const std::optional<std::string> utf8 = utf8FromWide(text);
    ASSERT_TRUE(utf8.has_value());
    EXPECT_EQ(wideFromUtf8(*utf8), text);
  }
  EXPECT_EQ(utf8FromWide(L"\u00e9"), std::string("\xc3\xa9"));
  // Two wchar_t units on Windows, D83C DFB5, must join into one four-byte sequence.
  EXPECT_EQ(utf8FromWide(L"\U0001F3B5"), std::string("\xf0\x9f\x8e\xb5"));
}

TEST(Utf8Conversion, RefusesInvalidText) {
  EXPECT_EQ(wideFromUtf8("r\xffm"), std::nullopt);
  EXPECT_EQ(wideFromUtf8("\xc3"), std::nullopt);
  const wchar_t loneSurrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'b'};
  EXPECT_EQ(utf8FromWide(std::wstring_view(loneSurrogate, 3)), std::nullopt);
}

}  // namespace
}  // namespace cuepick
