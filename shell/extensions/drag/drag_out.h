// One drag of local files out of a web view, from its start until the
// pointer lets go.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/gobject_ptr.h"

namespace shell::drag {

class DragOut {
 public:
  // "dropped" when a target took the files, else "cancelled". Called once;
  // the DragOut may be destroyed from inside it.
  using Finished = std::function<void(const std::string& result)>;

  // Starts the drag from `view` while the pointer button is held. Nothing,
  // with `error` set, when GTK could not take the pointer.
  static std::unique_ptr<DragOut> begin(GtkWidget* view, std::vector<std::string> uris, GdkPixbuf* icon, bool move,
                                        Finished finished, std::string& error);
  ~DragOut();
  DragOut(const DragOut&) = delete;
  DragOut& operator=(const DragOut&) = delete;

 private:
  DragOut(GtkWidget* view, std::vector<std::string> uris, Finished finished);
  void finish(const char* result);

  static void on_data_get(GtkWidget*, GdkDragContext* context, GtkSelectionData* data, guint, guint, gpointer self);
  static gboolean on_failed(GtkWidget*, GdkDragContext* context, GtkDragResult, gpointer self);
  static void on_end(GtkWidget*, GdkDragContext* context, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  GObjectPtr<GtkWidget> view_;
  GObjectPtr<GdkDragContext> context_;
  std::vector<std::string> uris_;
  bool failed_ = false;
  Finished finished_;
};

}  // namespace shell::drag
