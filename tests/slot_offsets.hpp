#pragma once

// Where each screen keeps its music byte in the ROM image, counted from the
// first byte of the file: written out here, apart from the program's own
// table, so that a wrong offset there fails the tests. The unit tests, the
// end-to-end tests and the Windows console checks (which read these lines
// with sed: keep each on one line, in this form) all take them from here.

#include <cstdint>

namespace cuepick::slot_offsets {

inline constexpr std::uint32_t kSlotA = 318923;  // 0x4DDCB, gas station screen, fading in
inline constexpr std::uint32_t kSlotB = 62713;   // 0xF4F9, gas station screen, flashing
inline constexpr std::uint32_t kSlotC = 319022;  // 0x4DE2E, title screen
inline constexpr std::uint32_t kSlotD = 127562;  // 0x1F24A, file select/setup screen
inline constexpr std::uint32_t kSlotE = 129788;  // 0x1FAFC, character naming interface

}  // namespace cuepick::slot_offsets
