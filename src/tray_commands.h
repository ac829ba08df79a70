// The command router's tray hooks: set_tray_badge {on}, set_tray_labels
// {show, quit} and relaunch_visible.
//
//   auto tray = std::make_shared<TrayState>();
//   install_tray_commands(*services, tray);
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/native_services.h"
#include "src/tray_state.h"

namespace halvoren {

void install_tray_commands(NativeServices& services, std::shared_ptr<TrayState> state);

// Show first, then quit; the first failure ends it with its text, leaving
// quit_item as it was when show_item failed.
std::optional<std::string> set_tray_labels(TrayState& state, const std::string& show, const std::string& quit);

// The arguments for a restart that shows the window: those after the
// program path, minus every one that is exactly "--hidden", in order.
std::vector<std::string> relaunch_arguments(const std::vector<std::string>& args);

}  // namespace halvoren
