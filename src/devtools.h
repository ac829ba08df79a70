// The web inspector of a shell window.
#pragma once

namespace shell {
class Window;
}

namespace halvoren {

// Both do nothing when `window` is null.
void open_devtools(shell::Window* window);
void close_devtools(shell::Window* window);

}  // namespace halvoren
