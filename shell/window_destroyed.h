// Runs a callback when a window goes away, for extensions that keep
// resources (open files, requests) owned by the window that made them.
#pragma once

#include <functional>
#include <string>

namespace shell {

class Window;

// Calls `closed(label)` once the window's GTK window is destroyed; the
// callback is freed with the signal handler. Callers that may be gone by then
// capture a weak pointer.
void on_window_destroyed(Window& window, std::function<void(const std::string& label)> closed);

}  // namespace shell
