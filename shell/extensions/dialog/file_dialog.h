// The file chooser for open and save, shown on the calling window.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "shell/chosen_paths.h"
#include "shell/command.h"
#include "shell/extensions/dialog/dialog_request.h"

namespace shell::dialog {

// Opens the chooser (modal, transient for `parent` when given) and answers
// when the user is done: the chosen path or paths, or null when cancelled.
// Never waits: the answer comes from the chooser's response. The chosen
// paths are added to `chosen` (when given) before the page hears of them,
// so the page may then open them.
void show_file_dialog(GtkWindow* parent, const FileRequest& request, const Placement& placement,
                      std::shared_ptr<ChosenPaths> chosen, Reply reply);

}  // namespace shell::dialog
