#include "shell/extensions/dialog/message_dialog.h"

#include <memory>

namespace shell::dialog {
namespace {

constexpr const char* kPendingKey = "shell-dialog-pending";

struct Pending {
  Reply reply;
  bool question;
};

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::warning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::error:
      return GTK_MESSAGE_ERROR;
    case MessageKind::info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

void on_response(GtkDialog* dialog, gint response, gpointer) {
  if (auto* pending = static_cast<Pending*>(g_object_get_data(G_OBJECT(dialog), kPendingKey));
      pending && !pending->reply.answered()) {
    if (pending->question)
      pending->reply.ok(response == GTK_RESPONSE_OK);
    else
      pending->reply.ok(nullptr);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

void show_message_dialog(GtkWindow* parent, const MessageRequest& request, Reply reply) {
  // The text goes in as an argument of "%s", never as a format or markup.
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             message_type(request.kind), GTK_BUTTONS_NONE, "%s", request.message.c_str());
  if (request.title) gtk_window_set_title(GTK_WINDOW(dialog), request.title->c_str());
  if (request.cancel_label)
    gtk_dialog_add_button(GTK_DIALOG(dialog), literal_label(*request.cancel_label).c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), literal_label(request.ok_label).c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

  // The dialog owns the reply: should it be destroyed without a response
  // (its window closed under it), the dropped reply rejects the call.
  auto* pending = std::make_unique<Pending>(Pending{std::move(reply), request.cancel_label.has_value()}).release();
  g_object_set_data_full(G_OBJECT(dialog), kPendingKey, pending,
                         [](gpointer data) { std::unique_ptr<Pending> owned(static_cast<Pending*>(data)); });
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace shell::dialog
