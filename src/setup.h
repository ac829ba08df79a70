// The setup step that runs once the main loop is ready, and the function
// that brings the main window to the front.
#pragma once

#include "shell/application.h"

#include <optional>
#include <string>
#include <vector>

namespace halvoren {

// Unminimise, show, focus the window "main"; nothing when it does not exist.
// Safe from any thread: the requests run on the main loop.
void reveal_main_window(shell::Application& app);

// True when an argument after the program path is exactly "--hidden".
bool started_hidden(const std::vector<std::string>& args);

std::optional<std::string> setup_step(shell::Application& app);

}  // namespace halvoren
