/*
 * Holds, as compile-time views, the exact strings the tests look for in what cuepick writes. The
 * end-to-end support header takes over most of them and derives the on-screen menu from one, so
 * changing a character here changes what those tests expect.
 */
#pragma once

// The program's own texts, as the tests expect them word for word.

#include <string_view>

namespace cuepick::dialogue {

// The closing blank line counts: kMenuOnScreen cuts exactly two characters off the end.
inline constexpr std::string_view kMenuText =
    "Choose what to alter by typing its letter.\n\n"
    "A) Gas station screen, fading in\n"
    "B) Gas station screen, flashing\n"
    "C) Title screen\n"
    "D) File select/setup screen\n"
    "E) Character naming interface\n"
    "Z) QUIT PROGRAM\n\n";
inline constexpr std::string_view kPromptText = "\nEnter the hex number of the music you want.\n";
inline constexpr std::string_view kQuitText = "Programmed by ravelin_mott. Press any key to quit.";
inline constexpr std::string_view kUnrecognized = "Unrecognized input.";
inline constexpr std::string_view kNotFound = "The filename you specified wasn't found.";
inline constexpr std::string_view kNoEntry = "No music number was entered; nothing was written.";
inline constexpr std::string_view kWriteFailed = "The music byte could not be written.";
inline constexpr std::string_view kKeySourceFailed =
    "cuepick: no key can be read from the terminal.\n";

}  // namespace cuepick::dialogue
