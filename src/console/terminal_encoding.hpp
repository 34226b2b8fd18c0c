#pragma once

// How the terminal encodes a character: as a UTF-8 sequence, or as one byte
// of an 8-bit set (Latin-1 and its kind).
//
// Two things say it, and either may be left unset where the other is right:
// the terminal's IUTF8 flag (what its line discipline erases as one
// character), which GNU screen leaves off in its windows, and the locale's
// character set (LANG=C.UTF-8), which is often C over ssh to a UTF-8
// terminal. The terminal is taken for UTF-8 when either says so, as the line
// editors of shells do; it is 8-bit only when both say otherwise.

#include <string_view>

namespace cuepick {

// The locale that names the character set, as the environment gives it:
// LC_ALL, else LC_CTYPE, else LANG, the first that is set and not empty;
// empty when none is (the C locale). nullptr for a variable that is unset.
std::string_view characterLocaleOf(const char* lcAll, const char* lcCtype, const char* lang);

// The locale's character set is UTF-8: "C.UTF-8", "en_US.utf8",
// "de_DE.UTF-8@euro", or "UTF-8" alone as macOS has it.
bool localeIsUtf8(std::string_view locale);

// `utf8Flag`: the terminal's settings have IUTF8 on. `locale`: as
// characterLocaleOf gives it.
bool terminalIsUtf8(bool utf8Flag, std::string_view locale);

}  // namespace cuepick
