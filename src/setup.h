// The setup step that runs once the main loop is ready, and the function
// that brings the main window to the front.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/application.h"
#include "src/tray_state.h"

namespace halvoren {

// Unminimise, show, focus the window "main"; nothing when it does not exist.
// Safe from any thread: the requests run on the main loop.
void reveal_main_window(shell::Application& app);

// True when an argument after the program path is exactly "--hidden".
bool started_hidden(const std::vector<std::string>& args);

// The tray menu's handler: "show" reveals the main window, "quit" ends the
// program in order (exit code 0); other ids are ignored.
void on_tray_menu_event(shell::Application& app, const std::string& item_id);

// The shell's setup step:
//   builder.setup(SetupStep(tray));
// Registers the URL schemes with the desktop, builds the tray menu and icon
// into `tray`, runs the autostart bootstrap, shows the main window unless
// started with "--hidden", and makes closing hide it and focusing it clear
// the badge. An error text (no tray, no main window) ends start-up.
class SetupStep {
 public:
  explicit SetupStep(std::shared_ptr<TrayState> tray) : tray_(std::move(tray)) {}
  std::optional<std::string> operator()(shell::Application& app) const;

 private:
  std::shared_ptr<TrayState> tray_;
};

}  // namespace halvoren
