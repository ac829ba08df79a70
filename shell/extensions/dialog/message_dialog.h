// Message and question dialogs, shown on the calling window.
#pragma once

#include <gtk/gtk.h>

#include "shell/command.h"
#include "shell/extensions/dialog/dialog_request.h"

namespace shell::dialog {

// Shows the dialog (modal, transient for `parent` when given) and answers
// when it closes: null for a message, true or false for a question (false
// when it was closed without a choice). Never waits.
void show_message_dialog(GtkWindow* parent, const MessageRequest& request, Reply reply);

}  // namespace shell::dialog
