/*
 * Builds a GTK toplevel window around a web view from a WindowConfig and maps later calls onto the
 * two. GTK reports back through static signal handlers that get the Window as their data. A close
 * request, from the window manager or close(), first passes the close filter; if nothing holds it
 * back, the GTK window is destroyed and on_destroy sets destroyed_ and tells the Application. The
 * destroyed_ checks keep later calls off the dead widgets.
 */
#include "shell/window.h"

#include "shell/application.h"
#include "shell/event_script.h"

namespace shell {

Window::Window(Application& app, WindowConfig config, WebKitWebView* web_view)
    : app_(app), config_(std::move(config)), web_view_(web_view) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config_.title.c_str());
  gtk_window_set_default_size(window_, static_cast<int>(config_.width), static_cast<int>(config_.height));
  // These bounds are optionals, so a given 0 counts as set. One side is enough: min_width 400
  // alone gives a minimum of 400 x 0, max_width 800 alone a maximum of 800 x G_MAXSHORT. The mask
  // tells GTK which pair to read; the zeros of the other are ignored.
  if (config_.min_width || config_.min_height || config_.max_width || config_.max_height) {
    GdkGeometry hints{};
    int mask = 0;
    if (config_.min_width || config_.min_height) {
      hints.min_width = static_cast<int>(config_.min_width.value_or(0));
      hints.min_height = static_cast<int>(config_.min_height.value_or(0));
      mask |= GDK_HINT_MIN_SIZE;
    }
    if (config_.max_width || config_.max_height) {
      hints.max_width = static_cast<int>(config_.max_width.value_or(G_MAXSHORT));
      hints.max_height = static_cast<int>(config_.max_height.value_or(G_MAXSHORT));
      mask |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(window_, nullptr, &hints, static_cast<GdkWindowHints>(mask));
  }
  if (config_.x && config_.y) gtk_window_move(window_, static_cast<int>(*config_.x), static_cast<int>(*config_.y));
  if (config_.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window_, config_.resizable);
  gtk_window_set_decorated(window_, config_.decorations);
  gtk_window_set_deletable(window_, config_.closable);
  gtk_window_set_accept_focus(window_, config_.focusable);
  gtk_window_set_focus_on_map(window_, config_.focus);
  gtk_window_set_keep_above(window_, config_.always_on_top);
  gtk_window_set_keep_below(window_, config_.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window_, config_.skip_taskbar);
  if (config_.visible_on_all_workspaces) gtk_window_stick(window_);
  // The pixbuf reads 32 x 32 pixels of four bytes, 128 bytes a row, so the icon data must hold
  // 4096 bytes. g_bytes_new copies them, so the icon does not depend on the context's buffer.
  if (!app_.context().default_icon_rgba.empty()) {
    const auto& rgba = app_.context().default_icon_rgba;
    auto bytes = GBytesPtr(g_bytes_new(rgba.data(), rgba.size()));
    auto pixbuf = adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4));
    gtk_window_set_icon(window_, pixbuf.get());
  }
  // The visual has to be chosen before the window is realized. Without an RGBA visual the window
  // keeps its default one. The web view paints a background of its own, so that is cleared too.
  if (config_.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window_), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(web_view_, &clear);
  }

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
  gtk_widget_show(GTK_WIDGET(web_view_));
  // Both requests are remembered by GTK and take effect when show() maps the window.
  if (config_.maximized) gtk_window_maximize(window_);
  if (config_.fullscreen) gtk_window_fullscreen(window_);

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
}

Window::~Window() {
  // Disconnecting first keeps on_destroy from running on a half-destroyed object and from
  // reporting this window to the Application. Handlers connected with other data, such as those of
  // on_window_destroyed, still run.
  if (window_ && !destroyed_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

void Window::load(const std::string& url) { webkit_web_view_load_uri(web_view_, url.c_str()); }

void Window::show() {
  if (destroyed_) return;
  gtk_widget_show(GTK_WIDGET(window_));
}

void Window::hide() {
  if (destroyed_) return;
  gtk_widget_hide(GTK_WIDGET(window_));
}

void Window::close() {
  if (destroyed_) return;
  // Same path as the window manager's close button, so the close filter applies.
  const GBoxedPtr<GdkEvent, gdk_event_free> event(gdk_event_new(GDK_DELETE));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  // The event owns this reference: gdk_event_free() drops it.
  event->any.window = gdk_window ? GDK_WINDOW(g_object_ref(gdk_window)) : nullptr;
  event->any.send_event = TRUE;
  gboolean handled = FALSE;
  // Emitting the signal by hand only asks the handlers; GTK's default destruction belongs to its
  // own event dispatch, so an unhandled request is finished by destroy() below.
  g_signal_emit_by_name(window_, "delete-event", event.get(), &handled);
  if (!handled) destroy();
}

void Window::destroy() {
  if (destroyed_) return;
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void Window::focus() {
  if (destroyed_) return;
  gtk_window_present(window_);
}

void Window::unminimize() {
  if (destroyed_) return;
  gtk_window_deiconify(window_);
}

void Window::set_title(const std::string& title) {
  // Kept even after destruction, so config() returns the last title set.
  config_.title = title;
  if (!destroyed_) gtk_window_set_title(window_, title.c_str());
}

bool Window::is_visible() const { return !destroyed_ && gtk_widget_get_visible(GTK_WIDGET(window_)); }
bool Window::is_focused() const { return !destroyed_ && gtk_window_is_active(window_); }

namespace {
GdkWindowState state_of(GtkWindow* window) {
  // A window not yet realized has no GdkWindow; it reports no state bits, hence neither minimized
  // nor fullscreen.
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk_window ? gdk_window_get_state(gdk_window) : static_cast<GdkWindowState>(0);
}
}  // namespace

bool Window::is_minimized() const { return !destroyed_ && (state_of(window_) & GDK_WINDOW_STATE_ICONIFIED); }
bool Window::is_maximized() const { return !destroyed_ && gtk_window_is_maximized(window_); }
bool Window::is_fullscreen() const { return !destroyed_ && (state_of(window_) & GDK_WINDOW_STATE_FULLSCREEN); }
bool Window::is_decorated() const { return !destroyed_ && gtk_window_get_decorated(window_); }

void Window::emit(const std::string& event, const nlohmann::json& payload) {
  if (destroyed_) return;
  const std::string script = event_script(event, payload);
  // Runs asynchronously in the page's own script world. With no callback, the result and any
  // script error are dropped.
  webkit_web_view_evaluate_javascript(web_view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

gboolean Window::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<Window*>(self);
  if (window->close_filter_ && !window->close_filter_(*window)) return TRUE;  // kept open
  return FALSE;                                                               // GTK destroys the window
}

gboolean Window::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<Window*>(self);
  // Handlers run in the order they were added and must not call on_focus themselves, since growing
  // the vector would invalidate this loop.
  for (auto& handler : window->focus_handlers_) handler(*window);
  return FALSE;
}

void Window::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<Window*>(self);
  // Set before the Application is told, so the state queries already answer false if it asks.
  window->destroyed_ = true;
  window->app_.window_destroyed(window);
}

}  // namespace shell
