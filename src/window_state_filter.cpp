#include "src/window_state_filter.h"

namespace halvoren {

bool window_state_filter(const std::string& label) { return label.rfind("gallery-", 0) != 0; }

}  // namespace halvoren
