#include "src/run.h"

#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "context/app_context.h"
#include "context/server_origins.h"
#include "shell/application.h"
#include "shell/extensions/autostart/autostart.h"
#include "shell/extensions/deep_link/deep_link.h"
#include "shell/extensions/dialog/dialog.h"
#include "shell/extensions/drag/drag.h"
#include "shell/extensions/fs/fs_extension.h"
#include "shell/extensions/http/http_extension.h"
#include "shell/extensions/notification/notification.h"
#include "shell/extensions/opener/opener_extension.h"
#include "shell/extensions/process/process.h"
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

constexpr size_t kContextStackSize = 8 * 1024 * 1024;

struct ContextJob {
  std::optional<shell::Context> context;
  std::string error;
};

// The context holds the large generated tables; it is built on its own
// thread with a generous stack, never on the start-up thread.
shell::Context build_context_on_thread() {
  ContextJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStackSize);
  pthread_t thread;
  const int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        pthread_setname_np(pthread_self(), "gen-context");
        auto* job = static_cast<ContextJob*>(data);
        job->context = build_app_context(job->error);
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::exit(101);
  }
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "shell: the generated context failed during creation: %s\n", job.error.c_str());
    std::exit(101);
  }
  return std::move(*job.context);
}

// A second launch brings the running window to the front. Its other
// arguments have no effect, except links of our URL schemes: those are the
// only way a sign-in redirect or an invite link reaches a running program.
void second_launch(shell::Application& app, const std::vector<std::string>& args, const std::string& /*cwd*/) {
  if (auto* links = app.extension<shell::DeepLinkExtension>()) {
    auto found = shell::DeepLinkExtension::links_in(args, links->schemes());
    if (!found.empty()) shell::run_on_main([&app, links, found] { links->deliver(app, found); });
  }
  reveal_main_window(app);
}

}  // namespace

void run(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  auto migrations = cache_migrations();

  gtk_init(&argc, &argv);

  shell::Builder builder(args);
  builder.extension(std::make_unique<shell::SingleInstanceExtension>(second_launch));
  builder.extension(std::make_unique<shell::DeepLinkExtension>());
  builder.extension(std::make_unique<shell::WindowStateExtension>(window_state_filter));
  builder.extension(std::make_unique<shell::updater::UpdaterExtension>());
  builder.extension(std::make_unique<shell::ProcessExtension>());
  builder.extension(std::make_unique<shell::AutostartExtension>(std::vector<std::string>{"--hidden"}));
  builder.extension(std::make_unique<shell::fs::FsExtension>());
  builder.extension(std::make_unique<shell::NotificationExtension>());
  builder.extension(std::make_unique<shell::DialogExtension>());
  builder.extension(std::make_unique<shell::opener::OpenerExtension>());
  builder.extension(std::make_unique<shell::DragExtension>());
  builder.extension(std::make_unique<shell::http::HttpExtension>(server_origin_patterns()));
  builder.extension(std::make_unique<shell::sql::SqlExtension>(
      std::map<std::string, std::vector<shell::sql::Migration>>{{"sqlite:halvoren.db", std::move(migrations)}}));

  auto services = std::make_shared<NativeServices>();
  install_oauth_listener(*services, std::make_shared<OAuthListener>());
  auto tray = std::make_shared<TrayState>();
  install_tray_commands(*services, tray);
  builder.app_commands(CommandRouter(kIdentifier, services));
  builder.setup(SetupStep(tray));

  auto context = build_context_on_thread();
  std::string error;
  auto app = builder.build(std::move(context), error);
  if (!app) {
    std::fprintf(stderr, "shell: the application failed to run: %s\n", error.c_str());
    std::exit(101);
  }
  const int code = app->run();
  app.reset();
  std::exit(code);
}

}  // namespace halvoren
