#include "shell/extensions/drag/drag_out.h"

namespace shell::drag {
namespace {

constexpr guint kUriTarget = 1;

}  // namespace

DragOut::DragOut(GtkWidget* view, std::vector<std::string> uris, Finished finished)
    : view_(retain(view)), uris_(std::move(uris)), finished_(std::move(finished)) {}

std::unique_ptr<DragOut> DragOut::begin(GtkWidget* view, std::vector<std::string> uris, GdkPixbuf* icon, bool move,
                                        Finished finished, std::string& error) {
  std::unique_ptr<DragOut> drag(new DragOut(view, std::move(uris), std::move(finished)));  // private constructor
  // Our handlers come before the web view's own, which only look at drags
  // the web view started itself.
  g_signal_connect(view, "drag-data-get", G_CALLBACK(on_data_get), drag.get());
  g_signal_connect(view, "drag-failed", G_CALLBACK(on_failed), drag.get());
  g_signal_connect(view, "drag-end", G_CALLBACK(on_end), drag.get());
  g_signal_connect(view, "destroy", G_CALLBACK(on_destroy), drag.get());

  GBoxedPtr<GtkTargetList, gtk_target_list_unref> targets(gtk_target_list_new(nullptr, 0));
  gtk_target_list_add_uri_targets(targets.get(), kUriTarget);
  // No triggering event: the page asks while its pointer button is held,
  // and GTK then takes the pointer from the current position.
  GdkDragContext* context = gtk_drag_begin_with_coordinates(
      view, targets.get(), move ? GDK_ACTION_MOVE : GDK_ACTION_COPY, GDK_BUTTON_PRIMARY, nullptr, -1, -1);
  if (!context) {
    error = "the drag could not start: the pointer is not available";
    return nullptr;
  }
  drag->context_ = retain(context);
  if (icon) {
    gtk_drag_set_icon_pixbuf(context, icon, gdk_pixbuf_get_width(icon) / 2, gdk_pixbuf_get_height(icon) / 2);
  } else {
    gtk_drag_set_icon_default(context);
  }
  return drag;
}

DragOut::~DragOut() {
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  // Destroyed while the drag still runs (the program is ending): let go of
  // the pointer.
  if (finished_ && context_) gtk_drag_cancel(context_.get());
}

void DragOut::finish(const char* result) {
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  auto finished = std::move(finished_);
  finished_ = nullptr;
  if (finished) finished(result);  // may destroy this object
}

void DragOut::on_data_get(GtkWidget*, GdkDragContext* context, GtkSelectionData* data, guint, guint, gpointer self) {
  auto* drag = static_cast<DragOut*>(self);
  if (context != drag->context_.get()) return;
  std::vector<gchar*> uris;
  for (auto& uri : drag->uris_) uris.push_back(uri.data());
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(data, uris.data());
}

gboolean DragOut::on_failed(GtkWidget*, GdkDragContext* context, GtkDragResult, gpointer self) {
  auto* drag = static_cast<DragOut*>(self);
  if (context == drag->context_.get()) drag->failed_ = true;
  return FALSE;  // GTK shows its usual snap-back
}

void DragOut::on_end(GtkWidget*, GdkDragContext* context, gpointer self) {
  auto* drag = static_cast<DragOut*>(self);
  if (context != drag->context_.get()) return;
  drag->finish(drag->failed_ ? "cancelled" : "dropped");
}

void DragOut::on_destroy(GtkWidget*, gpointer self) { static_cast<DragOut*>(self)->finish("cancelled"); }

}  // namespace shell::drag
