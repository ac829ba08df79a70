// Dragging files out of a window (start_drag), and files dragged onto a
// window reported to its page when the window allows it (dragDropEnabled).
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>

#include "shell/extension.h"
#include "shell/extensions/drag/drag_out.h"
#include "shell/extensions/drag/drag_request.h"
#include "shell/extensions/drag/drop_watch.h"

namespace shell {

class DragExtension : public Extension {
 public:
  // Sent to the window a drag-out started from when it ends:
  // {"result": "dropped" | "cancelled"}. start_drag answers the same.
  static constexpr const char* kEndEvent = "drag://end";

  DragExtension() = default;
  ~DragExtension() override;

  std::string name() const override { return "drag"; }
  void register_commands(CommandRegistry& registry) override;
  void window_created(Application& app, Window& window) override;
  void shutdown(Application& app) override;

 private:
  void start(Application* app, const std::string& label, drag::DragRequest request,
             std::shared_ptr<const std::string> body, Reply reply);
  void install_hooks();
  void remove_hooks();
  void drop_watches();
  static gboolean on_hook(GSignalInvocationHint* hint, guint count, const GValue* params, gpointer self);
  static void on_view_destroyed(GtkWidget* view, gpointer self);

  std::unique_ptr<drag::DragOut> drag_out_;
  bool starting_ = false;  // a drag-out is being prepared off the main loop
  std::map<GtkWidget*, std::unique_ptr<drag::DropWatch>> watches_;
  guint motion_signal_ = 0, drop_signal_ = 0;
  gulong motion_hook_ = 0, drop_hook_ = 0;
};

}  // namespace shell
