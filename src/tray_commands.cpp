#include "src/tray_commands.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "shell/application.h"

namespace halvoren {

std::optional<std::string> set_tray_labels(TrayState& state, const std::string& show, const std::string& quit) {
  if (!state.menu_items) return std::string("the tray menu does not exist yet");
  if (auto failure = state.menu_items->show_item->set_text(show)) return failure;
  return state.menu_items->quit_item->set_text(quit);
}

std::vector<std::string> relaunch_arguments(const std::vector<std::string>& args) {
  std::vector<std::string> rest;
  if (args.size() > 1)
    std::copy_if(args.begin() + 1, args.end(), std::back_inserter(rest),
                 [](const std::string& arg) { return arg != "--hidden"; });
  return rest;
}

void install_tray_commands(NativeServices& services, std::shared_ptr<TrayState> state) {
  services.set_tray_badge = [state](const shell::CallContext&, bool on) { set_tray_badge(*state, on); };
  services.set_tray_labels = [state](const shell::CallContext&, const std::string& show, const std::string& quit) {
    return set_tray_labels(*state, show, quit);
  };
  services.relaunch_visible = [](const shell::CallContext& ctx) {
    // Without an application there is nothing to restart; the router then
    // answers that the restart did not happen.
    if (ctx.app) ctx.app->restart(relaunch_arguments(ctx.app->args()));
  };
}

}  // namespace halvoren
