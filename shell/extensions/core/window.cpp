// Window commands. Each takes an optional `label`; without it the command
// acts on the calling window.
#include "shell/window.h"

#include <gtk/gtk.h>

#include <cctype>

#include "shell/application.h"
#include "shell/args.h"
#include "shell/extensions/core/core.h"

namespace shell {

// A string label that matches no window does not fall back to the caller: the lookup result is
// returned as it is, and the commands answer "window not found" when it is null. A label of
// another type counts as absent. The function stays outside the unnamed namespace because the
// webview commands use it as well.
Window* target_window(const CallContext& ctx, const json& args) {
  auto it = args.find("label");
  if (it != args.end() && it->is_string()) return ctx.app->window(it->get<std::string>());
  return ctx.window;
}

namespace {

using Query = std::function<json(Window&)>;
using Action = std::function<void(Window&)>;

int scale_of(Window& window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window.gtk_window())); }

// Takes logical pixels and answers device pixels, so callers must not scale the numbers
// beforehand.
json size_json(int width, int height, int scale) { return {{"width", width * scale}, {"height", height * scale}}; }

// A null monitor becomes JSON null, which lets callers pass on a GDK lookup result without testing
// it. For a monitor of 1920 by 1080 at x 1920 with scale 2, the answer has size 3840 by 2160 and x
// 3840.
json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  // GDK may know no model name; building a std::string or json from that null pointer would be
  // invalid, so the name becomes JSON null instead.
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? json(model) : json()},
          {"size", size_json(area.width, area.height, scale)},
          {"position", {{"x", area.x * scale}, {"y", area.y * scale}}},
          {"scaleFactor", scale}};
}

bool prefers_dark() {
  GtkSettings* settings = gtk_settings_get_default();
  // GTK has no default settings object without a default screen; the answer is then "not dark".
  if (!settings) return false;
  gboolean dark = FALSE;
  gchar* theme = nullptr;
  // g_object_get hands out a newly allocated copy of the string, which is why the theme name goes
  // through take_string. The closing nullptr ends the variable argument list and must stay.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme, nullptr);
  std::string name = take_string(theme);
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Either sign is enough: a theme called "Adwaita-dark" counts as dark even when the preference
  // flag is off. The name was lowercased above so that "Dark" matches too.
  return dark || name.find("dark") != std::string::npos;
}

class WindowExtension : public Extension {
 public:
  std::string name() const override { return "window"; }

  void register_commands(CommandRegistry& registry) override {
    // Wraps a function of a window into a full command: find the target, answer an error if there
    // is none, else reply with the function's result. The registry is captured by reference
    // because this helper runs only during registration, whereas the stored handler outlives it
    // and so copies the command name and the function.
    const auto query = [&registry](const std::string& command, Query fn) {
      registry.add("window", command, [command, fn](const CallContext& ctx, const json& args, Reply reply) {
        Window* window = target_window(ctx, args);
        if (!window) return reply.err("window not found for plugin:window|" + command);
        reply.ok(fn(*window));
      });
    };
    // Builds on query for commands that have nothing to report; the page receives JSON null as the
    // successful answer.
    const auto action = [&query](const std::string& command, Action fn) {
      query(command, [fn](Window& window) {
        fn(window);
        return json();
      });
    };

    action("show", [](Window& w) { w.show(); });
    action("hide", [](Window& w) { w.hide(); });
    action("close", [](Window& w) { w.close(); });
    action("destroy", [](Window& w) { w.destroy(); });
    action("set_focus", [](Window& w) { w.focus(); });
    action("unminimize", [](Window& w) { w.unminimize(); });
    // GTK passes these calls to the window manager as requests, so the reply can reach the page
    // before the window has changed its state.
    action("internal_toggle_maximize", [](Window& w) {
      if (w.is_maximized())
        gtk_window_unmaximize(w.gtk_window());
      else
        gtk_window_maximize(w.gtk_window());
    });

    // Registered directly because the helpers above pass only the window to their functions, not
    // the arguments.
    registry.add("window", "set_title", [](const CallContext& ctx, const json& args, Reply reply) {
      std::string error;
      // "value" has precedence and "title" is read only when it is absent. A "value" of the wrong
      // type ends the command with its own error instead of falling through to "title".
      auto title = args::optional_string(args, "value", "plugin:window|set_title", error);
      if (!error.empty()) return reply.err(error);
      if (!title) title = args::string(args, "title", "plugin:window|set_title", error);
      if (!title) return reply.err(args::missing("plugin:window|set_title", "value"));
      Window* window = target_window(ctx, args);
      if (!window) return reply.err("window not found for plugin:window|set_title");
      window->set_title(*title);
      reply.ok();
    });

    query("title", [](Window& w) { return json(w.config().title); });
    query("is_visible", [](Window& w) { return json(w.is_visible()); });
    query("is_focused", [](Window& w) { return json(w.is_focused()); });
    query("is_minimized", [](Window& w) { return json(w.is_minimized()); });
    query("is_maximized", [](Window& w) { return json(w.is_maximized()); });
    query("is_fullscreen", [](Window& w) { return json(w.is_fullscreen()); });
    query("is_decorated", [](Window& w) { return json(w.is_decorated()); });
    // gboolean is an int, so without the cast the page would receive 1 or 0 instead of true or
    // false.
    query("is_resizable", [](Window& w) { return json(static_cast<bool>(gtk_window_get_resizable(w.gtk_window()))); });
    query("is_closable", [](Window& w) { return json(static_cast<bool>(gtk_window_get_deletable(w.gtk_window()))); });
    // This and the next two answers come from the window's stored config, not from a question to
    // GTK.
    query("is_maximizable", [](Window& w) { return json(w.config().maximizable); });
    query("is_minimizable", [](Window& w) { return json(w.config().minimizable); });
    query("is_always_on_top", [](Window& w) { return json(w.config().always_on_top); });
    query("is_enabled",
          [](Window& w) { return json(static_cast<bool>(gtk_widget_get_sensitive(GTK_WIDGET(w.gtk_window())))); });
    query("scale_factor", [](Window& w) { return json(scale_of(w)); });
    // Measures the web view, not the toplevel, so title bar and borders are left out of the inner
    // size.
    query("inner_size", [](Window& w) {
      GtkAllocation area;
      gtk_widget_get_allocation(GTK_WIDGET(w.web_view()), &area);
      return size_json(area.width, area.height, scale_of(w));
    });
    query("outer_size", [](Window& w) {
      // The GTK size serves as a fallback for a window that has no GdkWindow yet. Once it is
      // realized, the frame extents replace it, because they include the decorations drawn by the
      // window manager.
      int width = 0, height = 0;
      gtk_window_get_size(w.gtk_window(), &width, &height);
      if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()))) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk, &frame);
        width = frame.width;
        height = frame.height;
      }
      return size_json(width, height, scale_of(w));
    });
    query("inner_position", [](Window& w) {
      // A window that is not yet realized has no origin to ask for and answers 0, 0. Otherwise an
      // origin of 100, 50 at scale 2 is answered as 200, 100.
      int x = 0, y = 0;
      if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()))) gdk_window_get_origin(gdk, &x, &y);
      return json{{"x", x * scale_of(w)}, {"y", y * scale_of(w)}};
    });
    query("outer_position", [](Window& w) {
      int x = 0, y = 0;
      gtk_window_get_position(w.gtk_window(), &x, &y);
      return json{{"x", x * scale_of(w)}, {"y", y * scale_of(w)}};
    });
    query("theme", [](Window& w) {
      // A theme set in the window's config wins; the desktop's preference is consulted only
      // without one.
      if (w.config().theme) return json(*w.config().theme);
      return json(prefers_dark() ? "dark" : "light");
    });
    query("current_monitor", [](Window& w) {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.gtk_window()));
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
      // Before the window is realized there is no GdkWindow to locate, so the primary monitor
      // stands in. If GDK reports none, monitor_json turns that into null.
      return monitor_json(gdk ? gdk_display_get_monitor_at_window(display, gdk)
                              : gdk_display_get_primary_monitor(display));
    });
    query("primary_monitor", [](Window& w) {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.gtk_window()));
      GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
      // GDK may report no primary monitor, as on Wayland; the first one is used then, and the
      // answer is null only if there are no monitors at all.
      if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
      return monitor_json(monitor);
    });
    query("available_monitors", [](Window& w) {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.gtk_window()));
      // Starting from an explicit array makes the answer [] when no monitor is present; a default
      // json value would be null.
      json list = json::array();
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
      return list;
    });
    query("cursor_position", [](Window& w) {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.gtk_window()));
      GdkSeat* seat = gdk_display_get_default_seat(display);
      // Without a seat or a pointer device the coordinates keep these zeros, and the command still
      // succeeds.
      int x = 0, y = 0;
      if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
        gdk_device_get_position(pointer, nullptr, &x, &y);
      return json{{"x", x}, {"y", y}};
    });
    registry.add("window", "monitor_from_point", [](const CallContext& ctx, const json& args, Reply reply) {
      std::string error;
      auto x = args::optional_number(args, "x", "plugin:window|monitor_from_point", error);
      auto y = args::optional_number(args, "y", "plugin:window|monitor_from_point", error);
      if (!error.empty()) return reply.err(error);
      // Both coordinates are required. When both are missing, the error names x.
      if (!x || !y) return reply.err(args::missing("plugin:window|monitor_from_point", !x ? "x" : "y"));
      Window* window = target_window(ctx, args);
      // An unknown window is no error here, since it only serves to find the display; the default
      // display does as well.
      GdkDisplay* display =
          window ? gtk_widget_get_display(GTK_WIDGET(window->gtk_window())) : gdk_display_get_default();
      if (!display) return reply.ok(nullptr);
      // The casts drop the fraction, so 1919.9 is looked up as 1919. For a point outside all
      // monitors GDK picks a nearby one.
      reply.ok(monitor_json(gdk_display_get_monitor_at_point(display, static_cast<int>(*x), static_cast<int>(*y))));
    });
    // Answers plain label strings, unlike get_all_webviews, whose entries are objects.
    registry.add("window", "get_all_windows", [](const CallContext& ctx, const json&, Reply reply) {
      json labels = json::array();
      for (Window* window : ctx.app->windows()) labels.push_back(window->label());
      reply.ok(labels);
    });
  }
};

}  // namespace

std::unique_ptr<Extension> make_window_extension() { return std::make_unique<WindowExtension>(); }

}  // namespace shell
