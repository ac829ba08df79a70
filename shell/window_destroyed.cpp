/*
 * Ties a callback to the "destroy" signal of a window's GTK window, with a heap-allocated hook as
 * the signal data.
 */
#include "shell/window_destroyed.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "shell/window.h"

namespace shell {

void on_window_destroyed(Window& window, std::function<void(const std::string& label)> closed) {
  struct Hook {
    std::function<void(const std::string&)> closed;
    std::string label;
  };
  // The label is copied, so the callback needs no live Window. Having its own data, the handler
  // survives the disconnect in ~Window.
  auto* hook = std::make_unique<Hook>(Hook{std::move(closed), window.label()}).release();  // freed with the handler
  g_signal_connect_data(
      window.gtk_window(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        auto* hook = static_cast<Hook*>(data);
        hook->closed(hook->label);
      }),
      hook, [](gpointer data, GClosure*) { std::unique_ptr<Hook>(static_cast<Hook*>(data)); },
      static_cast<GConnectFlags>(0));
}

}  // namespace shell
