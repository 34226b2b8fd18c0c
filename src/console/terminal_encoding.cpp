#include "terminal_encoding.hpp"

namespace cuepick {

std::string_view characterLocaleOf(const char* lcAll, const char* lcCtype, const char* lang) {
  const auto isSet = [](const char* name) { return name != nullptr && *name != '\0'; };
  if (isSet(lcAll)) {
    return lcAll;
  }
  if (isSet(lcCtype)) {
    return lcCtype;
  }
  return isSet(lang) ? std::string_view(lang) : std::string_view();
}

bool localeIsUtf8(std::string_view locale) {
  // language_territory.codeset@modifier; without a dot only a bare codeset
  // names UTF-8.
  std::string_view codeset = locale.substr(0, locale.find('@'));
  if (const std::size_t dot = codeset.find('.'); dot != std::string_view::npos) {
    codeset.remove_prefix(dot + 1);
  }
  // Its spellings differ in case and in the hyphen: UTF-8, utf8, Utf-8.
  std::string_view expected = "utf8";
  for (const char c : codeset) {
    if (c == '-' || c == '_') {
      continue;
    }
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (expected.empty() || lower != expected.front()) {
      return false;
    }
    expected.remove_prefix(1);
  }
  return expected.empty();
}

bool terminalIsUtf8(bool utf8Flag, std::string_view locale) {
  return utf8Flag || localeIsUtf8(locale);
}

}  // namespace cuepick
