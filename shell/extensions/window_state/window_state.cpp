/*
 * Remembers the geometry of windows by label and puts it back when a window with that label is
 * created again. initialize() loads the file into states_, window_created() restores from it and
 * connects the signals that call capture(), and save_now() writes the whole map. Changes from
 * events are gathered by a timer, while hiding and the save command write at once on a worker and
 * shutdown writes on the calling thread. initialize() must run before windows are created, or
 * there is no path and nothing to restore.
 */
#include "shell/extensions/window_state/window_state.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <fstream>
#include <sstream>

#include "shell/application.h"
#include "shell/main_thread.h"
#include "shell/window.h"

namespace shell {
namespace {

bool write_atomically(const std::string& path, const std::string& text) {
  GCharPtr dir(g_path_get_dirname(path.c_str()));
  g_mkdir_with_parents(dir.get(), 0700);
  // GLib writes a temporary file and renames it over the old one, so a reader finds either the old
  // text or the new, not half of one. A folder that could not be made shows up as a failure here.
  return g_file_set_contents(path.c_str(), text.c_str(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace

nlohmann::json WindowGeometry::to_json() const {
  nlohmann::json out = {{"width", width},
                        {"height", height},
                        {"maximized", maximized},
                        {"decorated", decorated},
                        {"fullscreen", fullscreen}};
  // The position is written as a pair or not at all, matching what from_json accepts.
  if (x && y) {
    out["x"] = *x;
    out["y"] = *y;
  }
  return out;
}

std::optional<WindowGeometry> WindowGeometry::from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto int_field = [&](const char* key) -> std::optional<int> {
    auto it = value.find(key);
    if (it == value.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int>();
  };
  const auto bool_field = [&](const char* key, bool fallback) {
    auto it = value.find(key);
    return it != value.end() && it->is_boolean() ? it->get<bool>() : fallback;
  };
  WindowGeometry geometry;
  auto width = int_field("width"), height = int_field("height");
  // A usable size is the one requirement; without it the whole entry is refused. Missing or
  // mistyped flags only fall back to their defaults.
  if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  geometry.width = *width;
  geometry.height = *height;
  geometry.x = int_field("x");
  geometry.y = int_field("y");
  // Half a position cannot be restored, so {"x": 10} without "y" counts as no position.
  if (!geometry.x || !geometry.y) geometry.x = geometry.y = std::nullopt;
  geometry.maximized = bool_field("maximized", false);
  geometry.decorated = bool_field("decorated", true);
  geometry.fullscreen = bool_field("fullscreen", false);
  return geometry;
}

std::map<std::string, WindowGeometry> WindowStateExtension::parse(const std::string& text) {
  std::map<std::string, WindowGeometry> states;
  // With exceptions turned off, broken JSON gives a discarded value, which is not an object, so a
  // damaged file acts like an empty one.
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_object()) return states;
  for (const auto& [label, value] : parsed.items())
    if (auto geometry = WindowGeometry::from_json(value)) states[label] = *geometry;
  return states;
}

void WindowStateExtension::initialize(Application& app) {
  path_ = app.paths().config_dir + "/" + kFileName;
  gchar* contents = nullptr;
  gsize length = 0;
  // A missing or unreadable file is normal on a first start and leaves states_ as it was.
  if (g_file_get_contents(path_.c_str(), &contents, &length, nullptr)) {
    GCharPtr owned(contents);
    states_ = parse(std::string(contents, length));
  }
}

void WindowStateExtension::restore(Window& window) const {
  auto it = states_.find(window.label());
  if (it == states_.end()) return;
  const WindowGeometry& g = it->second;
  GtkWindow* gtk = window.gtk_window();
  // Size and position come before maximising, so that they are what the window returns to when
  // un-maximised.
  gtk_window_resize(gtk, g.width, g.height);
  if (g.x && g.y) gtk_window_move(gtk, *g.x, *g.y);
  gtk_window_set_decorated(gtk, g.decorated);
  if (g.maximized) gtk_window_maximize(gtk);
  if (g.fullscreen) gtk_window_fullscreen(gtk);
}

void WindowStateExtension::capture(Window& window) {
  GtkWindow* gtk = window.gtk_window();
  // Before it is realized the window has no real geometry to read, and capturing would overwrite
  // the remembered one.
  if (!gtk || !gtk_widget_get_realized(GTK_WIDGET(gtk))) return;
  WindowGeometry& g = states_[window.label()];
  g.maximized = window.is_maximized();
  g.fullscreen = window.is_fullscreen();
  g.decorated = window.is_decorated();
  // Keep the normal size and place while maximised, so un-maximising after
  // a restart returns to them.
  if (!g.maximized && !g.fullscreen) {
    int width = 0, height = 0, x = 0, y = 0;
    gtk_window_get_size(gtk, &width, &height);
    gtk_window_get_position(gtk, &x, &y);
    if (width > 0 && height > 0) {
      g.width = width;
      g.height = height;
    }
    // A hidden window keeps the last position recorded while it was visible.
    if (gtk_widget_get_visible(GTK_WIDGET(gtk))) {
      g.x = x;
      g.y = y;
    }
  }
  // Reached when no normal size was ever recorded, for instance a window maximised from the start.
  // from_json would refuse an entry without a positive size.
  if (g.width <= 0 || g.height <= 0) {
    g.width = static_cast<int>(window.config().width);
    g.height = static_cast<int>(window.config().height);
  }
}

void WindowStateExtension::window_created(Application&, Window& window) {
  if (!filter_(window.label())) return;
  restore(window);
  struct Hook {
    WindowStateExtension* self;
    Window* window;
  };
  const auto connect = [this, &window](const char* signal, GCallback callback) {
    // Ownership passes to the signal connection, whose destroy function below deletes the hook
    // when the handler is disconnected.
    auto* hook = std::make_unique<Hook>(Hook{this, &window}).release();
    g_signal_connect_data(
        window.gtk_window(), signal, callback, hook,
        [](gpointer p, GClosure*) { std::unique_ptr<Hook>(static_cast<Hook*>(p)); }, static_cast<GConnectFlags>(0));
  };
  const auto changed = G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
    auto* hook = static_cast<Hook*>(data);
    hook->self->capture(*hook->window);
    hook->self->schedule_save();
    // FALSE lets GTK go on handling the event.
    return FALSE;
  });
  connect("configure-event", changed);
  connect("window-state-event", changed);
  // Hiding to the tray and closing are the moments a user expects the
  // geometry to be kept.
  connect("hide", G_CALLBACK(+[](GtkWidget*, gpointer data) {
            auto* hook = static_cast<Hook*>(data);
            hook->self->capture(*hook->window);
            hook->self->save_now(false);
          }));
}

void WindowStateExtension::schedule_save() {
  // The first change starts the timer and later ones join it: changes at 0, 300 and 900 ms give
  // one write at 1000 ms, with the newest geometry.
  if (save_source_) return;
  save_source_ = g_timeout_add(
      1000,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<WindowStateExtension*>(data);
        // Returning G_SOURCE_REMOVE ends this source. A stale id would block every later
        // schedule_save() and make shutdown() remove a source that no longer exists.
        self->save_source_ = 0;
        self->save_now(false);
        return G_SOURCE_REMOVE;
      },
      this);
}

void WindowStateExtension::save_now(bool blocking) {
  if (path_.empty()) return;
  nlohmann::json file = nlohmann::json::object();
  for (const auto& [label, geometry] : states_) file[label] = geometry.to_json();
  // The text is built before the worker starts, so the worker does not read states_ while the main
  // loop changes it. The mutex keeps two writes from overlapping.
  auto write = [this, text = file.dump(2), path = path_] {
    std::lock_guard lock(file_mutex_);
    if (!write_atomically(path, text)) g_warning("window state: cannot write %s", path.c_str());
  };
  if (blocking)
    write();
  else
    run_in_background(write);
}

void WindowStateExtension::shutdown(Application& app) {
  // The pending timer is dropped because the final write below covers its changes.
  if (save_source_) {
    g_source_remove(save_source_);
    save_source_ = 0;
  }
  for (Window* window : app.windows())
    if (filter_(window->label())) capture(*window);
  // Blocking, so the file is written before shutdown goes on.
  save_now(true);
}

void WindowStateExtension::register_commands(CommandRegistry& registry) {
  registry.add("window-state", "filename", [](const CallContext&, const json&, Reply reply) { reply.ok(kFileName); });
  registry.add("window-state", "save_window_state", [this](const CallContext& ctx, const json&, Reply reply) {
    for (Window* window : ctx.app->windows())
      if (filter_(window->label())) capture(*window);
    // The reply does not wait for the write, so a failure to write shows only as a logged warning.
    save_now(false);
    reply.ok();
  });
  registry.add("window-state", "restore_state", [this](const CallContext& ctx, const json& args, Reply reply) {
    auto it = args.find("label");
    if (it == args.end() || !it->is_string())
      return reply.err("command plugin:window-state|restore_state missing required key label");
    Window* window = ctx.app->window(it->get<std::string>());
    if (!window) return reply.err("window not found: " + it->get<std::string>());
    // A window the filter excludes is left unchanged, yet the command still succeeds.
    if (filter_(window->label())) restore(*window);
    reply.ok();
  });
}

}  // namespace shell
