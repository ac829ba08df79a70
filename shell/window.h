// One shell window: a GtkWindow holding one WebKitWebView that shows a page
// of shell://localhost.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/config.h"
#include "shell/gobject_ptr.h"

namespace shell {

class Application;

class Window {
 public:
  Window(Application& app, WindowConfig config, WebKitWebView* related_view);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  const std::string& label() const { return config_.label; }
  const WindowConfig& config() const { return config_; }
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }

  void load(const std::string& url);
  void show();
  void hide();
  void close();  // asks the window to close, as the window manager would
  void destroy();
  void focus();
  void unminimize();
  void set_title(const std::string& title);

  bool is_visible() const;
  bool is_focused() const;
  bool is_minimized() const;
  bool is_maximized() const;
  bool is_fullscreen() const;
  bool is_decorated() const;

  // Delivers an event to the page's listeners.
  void emit(const std::string& event, const nlohmann::json& payload);

  // Close requests go through this filter first; returning false keeps the
  // window open (the main window hides instead).
  void set_close_filter(std::function<bool(Window&)> filter) { close_filter_ = std::move(filter); }

  // Called once when the window gains focus, every time.
  void on_focus(std::function<void(Window&)> handler) { focus_handlers_.push_back(std::move(handler)); }

 private:
  friend class Application;
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  Application& app_;
  WindowConfig config_;
  GtkWindow* window_ = nullptr;        // owned by GTK's toplevel list until destroyed
  WebKitWebView* web_view_ = nullptr;  // owned by window_
  bool destroyed_ = false;
  std::function<bool(Window&)> close_filter_;
  std::vector<std::function<void(Window&)>> focus_handlers_;
};

}  // namespace shell
