#include "shell/extensions/dialog/dialog.h"

#include <memory>

#include "shell/application.h"
#include "shell/extensions/dialog/file_dialog.h"
#include "shell/extensions/dialog/message_dialog.h"
#include "shell/main_thread.h"
#include "shell/window.h"

namespace shell {
namespace {

// The calling window, looked up when the dialog opens: it may have closed
// since the command arrived.
GtkWindow* parent_of(Application* app, const std::string& label) {
  Window* window = app ? app->window(label) : nullptr;
  return window ? window->gtk_window() : nullptr;
}

void open_file_dialog(const CallContext& ctx, dialog::FileRequest request, Reply reply) {
  Application* app = ctx.app;
  const std::string label = ctx.window_label;
  std::shared_ptr<ChosenPaths> chosen = app ? app->chosen_paths() : nullptr;
  if (!dialog::needs_directory_check(request)) {
    const auto placement = dialog::place(request, false);
    return dialog::show_file_dialog(parent_of(app, label), request, placement, std::move(chosen), std::move(reply));
  }
  // Whether the default path is a folder is a look at the disk: not on the
  // main loop.
  auto shared = std::make_shared<Reply>(std::move(reply));
  auto is_directory = std::make_shared<bool>(false);
  const std::string path = *request.default_path;
  run_in_background([is_directory, path] { *is_directory = g_file_test(path.c_str(), G_FILE_TEST_IS_DIR); },
                    [app, label, request = std::move(request), chosen, shared, is_directory] {
                      dialog::show_file_dialog(parent_of(app, label), request, dialog::place(request, *is_directory),
                                               chosen, std::move(*shared));
                    });
}

}  // namespace

void DialogExtension::register_commands(CommandRegistry& registry) {
  registry.add("dialog", "open", [](const CallContext& ctx, const json& args, Reply reply) {
    std::string error;
    auto request = dialog::parse_open(args, error);
    if (!request) return reply.err(error);
    open_file_dialog(ctx, std::move(*request), std::move(reply));
  });
  registry.add("dialog", "save", [](const CallContext& ctx, const json& args, Reply reply) {
    std::string error;
    auto request = dialog::parse_save(args, error);
    if (!request) return reply.err(error);
    open_file_dialog(ctx, std::move(*request), std::move(reply));
  });
  for (const char* command : {"message", "ask", "confirm"}) {
    registry.add("dialog", command, [command](const CallContext& ctx, const json& args, Reply reply) {
      std::string error;
      auto request = dialog::parse_message(command, args, error);
      if (!request) return reply.err(error);
      dialog::show_message_dialog(parent_of(ctx.app, ctx.window_label), *request, std::move(reply));
    });
  }
}

}  // namespace shell
