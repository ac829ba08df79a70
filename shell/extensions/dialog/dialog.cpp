#include "shell/extensions/dialog/dialog.h"

#include <glib.h>

#include <memory>
#include <string>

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

// Where a save starts when the page names no folder: the desktop's
// downloads folder (XDG user directories), else the home folder.
std::string save_start_folder() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads && g_file_test(downloads, G_FILE_TEST_IS_DIR)) return downloads;
  return g_get_home_dir();
}

void open_file_dialog(const CallContext& ctx, dialog::FileRequest request, Reply reply) {
  Application* app = ctx.app;
  const std::string label = ctx.window_label;
  std::shared_ptr<ChosenPaths> chosen = app ? app->chosen_paths() : nullptr;
  if (!dialog::needs_directory_check(request) && !request.save) {
    const auto placement = dialog::place(request, false);
    return dialog::show_file_dialog(parent_of(app, label), request, placement, std::move(chosen), std::move(reply));
  }
  // Whether the default path is a folder, and whether the downloads folder
  // exists, are looks at the disk: not on the main loop.
  struct Looked {
    bool is_directory = false;
    std::string save_folder;
  };
  auto shared = std::make_shared<Reply>(std::move(reply));
  auto looked = std::make_shared<Looked>();
  const bool check = dialog::needs_directory_check(request);
  const bool save = request.save;
  const std::string path = request.default_path.value_or("");
  run_in_background(
      [looked, check, save, path] {
        if (check) looked->is_directory = g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
        if (save) looked->save_folder = save_start_folder();
      },
      [app, label, request = std::move(request), chosen, shared, looked] {
        dialog::show_file_dialog(parent_of(app, label), request,
                                 dialog::place(request, looked->is_directory, looked->save_folder), chosen,
                                 std::move(*shared));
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
