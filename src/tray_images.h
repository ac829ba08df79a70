// The two tray icons: a speech bubble, and the same bubble with an unread
// dot. Both are 44 x 44 8-bit RGBA, rows from the top left, every pixel
// black: the shape is in the alpha channel alone, so the desktop can tint
// them like any monochrome (template) icon.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace halvoren {

inline constexpr int kTrayIconSize = 44;
inline constexpr std::size_t kTrayIconBytes = kTrayIconSize * kTrayIconSize * 4;  // 7,744

using TrayImage = std::array<std::uint8_t, kTrayIconBytes>;

// The bubble, tail at the lower left, over about columns 4..39, rows 6..37.
const TrayImage& tray_icon_normal();
// The bubble with a round dot about 12 px across in the top-right corner
// (centre near column 36, row 8), the bubble cut back ~2 px around it.
const TrayImage& tray_icon_badge();

}  // namespace halvoren
