#pragma once

#include <vector>

namespace halvoren {

// 32 x 32 pixels, RGBA, 8 bits a channel, rows from the top (4,096 bytes).
std::vector<unsigned char> default_window_icon();

}  // namespace halvoren
