#include "src/setup.h"

#include "shell/main_thread.h"
#include "shell/window.h"

#include <algorithm>

namespace halvoren {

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

std::optional<std::string> setup_step(shell::Application& app) {
  shell::Window* main = app.window("main");
  if (!main) return "the main window does not exist";

  if (!started_hidden(app.args())) reveal_main_window(app);

  // The main window is never destroyed by the user: closing hides it, and the
  // tray menu's Quit is the way out.
  main->set_close_filter([](shell::Window& window) {
    window.hide();
    return false;
  });
  return std::nullopt;
}

}  // namespace halvoren
