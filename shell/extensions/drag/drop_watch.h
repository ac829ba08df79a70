// Files dragged from the desktop over one web view, reported to its page as
// "shell://drag-enter" {paths, position}, "shell://drag-over" {position},
// "shell://drag-drop" {paths, position} and "shell://drag-leave" (null).
// The web view keeps its own drag-and-drop; this only watches.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/gobject_ptr.h"

namespace shell::drag {

class DropWatch {
 public:
  using Emit = std::function<void(const std::string& event, const nlohmann::json& payload)>;
  static constexpr const char* kDropEvent = "shell://drag-drop";

  DropWatch(GtkWidget* view, Emit emit);
  ~DropWatch();
  DropWatch(const DropWatch&) = delete;
  DropWatch& operator=(const DropWatch&) = delete;

  // The web view answers "drag-motion" and "drag-drop" itself and stops
  // their emission, so these two come from emission hooks that run before
  // any handler.
  void motion(GdkDragContext* context, int x, int y);
  void drop(GdkDragContext* context, int x, int y);

 private:
  static void on_data_received(GtkWidget*, GdkDragContext* context, gint x, gint y, GtkSelectionData* data, guint,
                               guint, gpointer self);
  static void on_leave(GtkWidget*, GdkDragContext* context, guint, gpointer self);
  static gboolean on_leave_settled(gpointer self);

  void end(bool report_leave);
  static nlohmann::json position(int x, int y) { return {{"x", x}, {"y", y}}; }

  GtkWidget* view_;  // borrowed: the owner drops the watch when the view goes
  Emit emit_;
  GObjectPtr<GdkDragContext> context_;  // the drag over the view, if any
  std::vector<std::string> paths_;
  bool entered_ = false;  // the page was told about this drag
  int x_ = 0, y_ = 0;     // where the drag was last seen
  guint leave_source_ = 0;
};

}  // namespace shell::drag
