/*
 * Assembles the program on a shell builder. wire_program() registers the extensions, fills a
 * NativeServices with the sign-in listener and the tray commands, and hands it to the command
 * router; the setup step gets the same TrayState as the tray commands. second_launch() goes to the
 * single-instance extension and turns a later launch into link delivery and a raised window, both
 * posted to the main loop.
 */
#include "src/program.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "context/server_origins.h"
#include "shell/extensions/autostart/autostart.h"
#include "shell/extensions/deep_link/deep_link.h"
#include "shell/extensions/dialog/dialog.h"
#include "shell/extensions/drag/drag.h"
#include "shell/extensions/fs/fs_extension.h"
#include "shell/extensions/http/http_extension.h"
#include "shell/extensions/notification/notification.h"
#include "shell/extensions/opener/opener_extension.h"
#include "shell/extensions/process/process.h"
#include "shell/extensions/rtc/rtc_extension.h"
#include "shell/extensions/single_instance/single_instance.h"
#include "shell/extensions/sql/sql_extension.h"
#include "shell/extensions/updater/updater.h"
#include "shell/extensions/window_state/window_state.h"
#include "shell/main_thread.h"
#include "src/cache_migrations.h"
#include "src/command_router.h"
#include "src/oauth_listener_hooks.h"
#include "src/setup.h"
#include "src/tray_commands.h"
#include "src/window_state_filter.h"

namespace halvoren {
namespace {

// A second launch brings the running window to the front. Its other
// arguments have no effect, except links of our URL schemes: those are the
// only way a sign-in redirect or an invite link reaches a running program.
void second_launch(shell::Application& app, const std::vector<std::string>& args, const std::string& /*cwd*/) {
  if (auto* links = app.extension<shell::DeepLinkExtension>()) {
    auto found = shell::DeepLinkExtension::links_in(args, links->schemes());
    // The task may run after this function has returned, so it takes its own copy of found; app
    // and links are only borrowed and must still exist when the main loop reaches it.
    if (!found.empty()) shell::run_on_main([&app, links, found] { links->deliver(app, found); });
  }
  // Runs with or without links, and posts its own task after the delivery above.
  reveal_main_window(app);
}

}  // namespace

void wire_program(shell::Builder& builder) {
  auto migrations = cache_migrations();
  builder.extension(std::make_unique<shell::SingleInstanceExtension>(second_launch));
  builder.extension(std::make_unique<shell::DeepLinkExtension>());
  builder.extension(std::make_unique<shell::WindowStateExtension>(window_state_filter));
  builder.extension(std::make_unique<shell::updater::UpdaterExtension>());
  builder.extension(std::make_unique<shell::ProcessExtension>());
  // started_hidden() looks for exactly this word, so an automatic start leaves the window hidden;
  // the two spellings must change together.
  builder.extension(std::make_unique<shell::AutostartExtension>(std::vector<std::string>{"--hidden"}));
  builder.extension(std::make_unique<shell::fs::FsExtension>());
  // Desktops group the notifications under the program's entry and icon.
  builder.extension(std::make_unique<shell::NotificationExtension>(
      shell::NotificationExtension::Settings{.desktop_entry = kDesktopEntry, .icon = kIdentifier}));
  builder.extension(std::make_unique<shell::DialogExtension>());
  builder.extension(std::make_unique<shell::opener::OpenerExtension>());
  builder.extension(std::make_unique<shell::DragExtension>());
  builder.extension(std::make_unique<shell::http::HttpExtension>(server_origin_patterns()));
  builder.extension(std::make_unique<shell::rtc::RtcExtension>());
  builder.extension(std::make_unique<shell::sql::SqlExtension>(
      std::map<std::string, std::vector<shell::sql::Migration>>{{"sqlite:halvoren.db", std::move(migrations)}}));

  auto services = std::make_shared<NativeServices>();
  // The two hooks share ownership of the listener; when the last of them goes, its destructor ends
  // a listener that is still running.
  install_oauth_listener(*services, std::make_shared<OAuthListener>());
  // SetupStep puts the menu and the icon into this state later. The commands must share that one
  // object, or they would work on a tray that was never built.
  auto tray = std::make_shared<TrayState>();
  install_tray_commands(*services, tray);
  builder.app_commands(CommandRouter(kIdentifier, services));
  builder.setup(SetupStep(tray));
}

}  // namespace halvoren
