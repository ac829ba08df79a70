#pragma once

#include <string>

namespace halvoren {

// Which windows keep their geometry across runs: all but the media gallery
// windows ("gallery-" followed by their creation time).
bool window_state_filter(const std::string& label);

}  // namespace halvoren
