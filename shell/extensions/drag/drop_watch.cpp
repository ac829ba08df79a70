#include "shell/extensions/drag/drop_watch.h"

#include "shell/extensions/drag/uri_list.h"

namespace shell::drag {

DropWatch::DropWatch(GtkWidget* view, Emit emit) : view_(view), emit_(std::move(emit)) {
  // The web view asks for the dragged data itself as soon as a drag enters;
  // its answer tells us which files are coming.
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_data_received), this);
  g_signal_connect(view_, "drag-leave", G_CALLBACK(on_leave), this);
}

DropWatch::~DropWatch() {
  g_signal_handlers_disconnect_by_data(view_, this);
  if (leave_source_) g_source_remove(leave_source_);
}

void DropWatch::end(bool report_leave) {
  if (leave_source_) g_source_remove(leave_source_);
  leave_source_ = 0;
  if (report_leave && entered_) emit_("shell://drag-leave", nullptr);
  context_.reset();
  paths_.clear();
  entered_ = false;
}

void DropWatch::motion(GdkDragContext* context, int x, int y) {
  if (context != context_.get()) {
    end(true);  // a new drag: the last one has left for good
    context_ = retain(context);
  }
  if (leave_source_) {  // back in before the leave settled: still the same visit
    g_source_remove(leave_source_);
    leave_source_ = 0;
  }
  x_ = x;
  y_ = y;
  if (entered_) emit_("shell://drag-over", {{"position", position(x, y)}});
}

void DropWatch::drop(GdkDragContext* context, int x, int y) {
  if (context != context_.get()) return;
  if (entered_) emit_(kDropEvent, {{"paths", paths_}, {"position", position(x, y)}});
  end(false);
}

void DropWatch::on_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                                 gpointer self) {
  auto* watch = static_cast<DropWatch*>(self);
  if (context != watch->context_.get() || watch->entered_) return;
  GdkAtom target = gtk_selection_data_get_target(data);
  if (target != gdk_atom_intern_static_string("text/uri-list")) return;
  gint length = 0;
  const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
  if (!bytes || length <= 0) return;
  watch->paths_ = paths_from_uri_list(std::string_view(reinterpret_cast<const char*>(bytes), length));
  if (watch->paths_.empty()) return;  // links or text, not files: not ours to report
  watch->entered_ = true;
  watch->emit_("shell://drag-enter", {{"paths", watch->paths_}, {"position", position(watch->x_, watch->y_)}});
}

void DropWatch::on_leave(GtkWidget*, GdkDragContext* context, guint, gpointer self) {
  auto* watch = static_cast<DropWatch*>(self);
  if (context != watch->context_.get() || watch->leave_source_) return;
  // GTK sends a leave just before every drop; only a leave that no drop
  // follows in the same turn of the loop is a real one.
  watch->leave_source_ = g_idle_add(on_leave_settled, watch);
}

gboolean DropWatch::on_leave_settled(gpointer self) {
  auto* watch = static_cast<DropWatch*>(self);
  watch->leave_source_ = 0;
  watch->end(true);
  return G_SOURCE_REMOVE;
}

}  // namespace shell::drag
