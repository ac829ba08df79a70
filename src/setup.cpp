#include "src/setup.h"

#include <algorithm>
#include <cstdio>

#include "shell/extensions/autostart/autostart.h"
#include "shell/extensions/deep_link/deep_link.h"
#include "shell/main_thread.h"
#include "shell/window.h"
#include "src/autostart_bootstrap.h"

namespace halvoren {
namespace {

constexpr const char* kTooltip = "Halvoren";

void log_line(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// The bootstrap touches files, so it runs on a worker. It gets its own copy
// of the autostart settings, so it never reaches into the application,
// which may already be gone when a quick quit beats it.
void start_autostart_bootstrap(const shell::Application& app, std::string data_dir) {
  const auto* extension = app.extension<shell::AutostartExtension>();
  if (!extension) return;
  auto autostart = std::make_shared<const shell::AutostartExtension>(*extension);
  shell::run_in_background([autostart, data_dir = std::move(data_dir)] {
    const AutostartSwitch control{
        [autostart] { return autostart->enable(); },
        [autostart](std::string& error) { return autostart->is_enabled(error); },
    };
    for (const auto& failure : autostart_bootstrap(data_dir, control)) log_line("autostart: " + failure);
  });
}

}  // namespace

void reveal_main_window(shell::Application& app) {
  shell::run_on_main([&app] {
    shell::Window* main = app.window("main");
    if (!main) return;
    main->unminimize();
    main->show();
    main->focus();
  });
}

bool started_hidden(const std::vector<std::string>& args) {
  return args.size() > 1 && std::find(args.begin() + 1, args.end(), "--hidden") != args.end();
}

void on_tray_menu_event(shell::Application& app, const std::string& item_id) {
  if (item_id == kShowItemId)
    reveal_main_window(app);
  else if (item_id == kQuitItemId)
    app.exit(0);
}

std::optional<std::string> SetupStep::operator()(shell::Application& app) const {
  // The desktop learns our URL schemes; without them links still work
  // inside the program, so a failure is only logged.
  if (const auto* links = app.extension<shell::DeepLinkExtension>())
    if (auto failure = links->register_schemes(app)) log_line("deep-link: " + *failure);

  tray_->menu_items = make_tray_menu_items();

  std::string error;
  auto tray = TrayHandle::create(TrayOptions{app.config().identifier, kTooltip, tray_->menu_items->menu(),
                                             [&app](const std::string& item_id) { on_tray_menu_event(app, item_id); }},
                                 error);
  if (!tray) return error;
  tray_->tray = std::move(tray);

  const std::string& data_dir = app.paths().data_dir;
  if (data_dir.empty()) return std::string("the application data directory cannot be resolved");
  start_autostart_bootstrap(app, data_dir);

  shell::Window* main = app.window("main");
  if (!main) return std::string("the main window does not exist");

  if (!started_hidden(app.args())) reveal_main_window(app);

  // The main window is never destroyed by the user: closing hides it, and
  // the tray menu's Quit is the way out.
  main->set_close_filter([](shell::Window& window) {
    window.hide();
    return false;
  });
  main->on_focus([state = tray_](shell::Window&) { set_tray_badge(*state, false); });
  return std::nullopt;
}

}  // namespace halvoren
