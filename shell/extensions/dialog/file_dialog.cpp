#include "shell/extensions/dialog/file_dialog.h"

#include <memory>

#include "shell/gobject_ptr.h"
#include "shell/main_thread.h"

namespace shell::dialog {
namespace {

struct OpenChooser {
  GObjectPtr<GtkFileChooserNative> chooser;
  FileRequest request;
  std::shared_ptr<ChosenPaths> chosen;
  Reply reply;
};

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  // Only files with a local path are listed; the page can use no others.
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* at = names; at; at = at->next) paths.emplace_back(static_cast<const char*>(at->data));
  g_slist_free_full(names, g_free);
  return paths;
}

void on_response(GtkNativeDialog* native, gint response, gpointer data) {
  g_signal_handlers_disconnect_by_data(native, data);
  // The chooser's own reference is dropped here; the signal keeps it alive
  // until this handler returns.
  std::unique_ptr<OpenChooser> open(static_cast<OpenChooser*>(data));
  if (response != GTK_RESPONSE_ACCEPT) return open->reply.ok(nullptr);
  auto paths = chosen_paths(GTK_FILE_CHOOSER(native));
  json answer = file_answer(open->request, paths);
  if (!open->chosen) return open->reply.ok(std::move(answer));
  // Resolving the paths looks at the disk: off the main loop, and the page
  // hears the answer only once they are recorded.
  auto reply = std::make_shared<Reply>(std::move(open->reply));
  // Files picked to open are remembered across runs; a save target is the
  // page's to write for this run only.
  const auto keep = open->request.save ? ChosenPaths::Keep::run : ChosenPaths::Keep::across_runs;
  run_in_background([chosen = std::move(open->chosen), paths = std::move(paths), keep] { chosen->add(paths, keep); },
                    [reply, answer = std::move(answer)] { reply->ok(answer); });
}

GtkFileChooserAction action_for(const FileRequest& request) {
  if (request.save) return GTK_FILE_CHOOSER_ACTION_SAVE;
  return request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
}

}  // namespace

void show_file_dialog(GtkWindow* parent, const FileRequest& request, const Placement& placement,
                      std::shared_ptr<ChosenPaths> chosen, Reply reply) {
  // The native chooser goes through the desktop portal where there is one.
  auto chooser = adopt(gtk_file_chooser_native_new(request.title ? request.title->c_str() : nullptr, parent,
                                                   action_for(request), nullptr, nullptr));
  auto* files = GTK_FILE_CHOOSER(chooser.get());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser.get()), TRUE);
  gtk_file_chooser_set_local_only(files, TRUE);
  if (request.save)
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
  else
    gtk_file_chooser_set_select_multiple(files, request.multiple);
  for (const auto& filter : request.filters) {
    GtkFileFilter* chooser_filter = gtk_file_filter_new();  // floating; the chooser takes it
    gtk_file_filter_set_name(chooser_filter, filter.name.c_str());
    for (const auto& pattern : filter.patterns) gtk_file_filter_add_pattern(chooser_filter, pattern.c_str());
    gtk_file_chooser_add_filter(files, chooser_filter);
  }
  if (placement.folder) gtk_file_chooser_set_current_folder(files, placement.folder->c_str());
  if (placement.name) gtk_file_chooser_set_current_name(files, placement.name->c_str());

  GtkNativeDialog* native = GTK_NATIVE_DIALOG(chooser.get());
  auto* open =
      std::make_unique<OpenChooser>(OpenChooser{std::move(chooser), request, std::move(chosen), std::move(reply)})
          .release();
  g_signal_connect(native, "response", G_CALLBACK(on_response), open);  // on_response owns `open`
  gtk_native_dialog_show(native);
}

}  // namespace shell::dialog
