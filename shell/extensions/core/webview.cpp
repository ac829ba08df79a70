// Creating further windows (gallery, full-text) from the page.
#include <gtk/gtk.h>

#include "shell/application.h"
#include "shell/args.h"
#include "shell/extensions/core/core.h"
#include "shell/page_protocol.h"
#include "shell/window.h"

namespace shell {
namespace {

// An empty label fails, and so does one with a character outside letters, digits and "-_/:". For
// example "gallery-1" passes, while "my window" fails at the space.
bool valid_label(const std::string& label) {
  if (label.empty()) return false;
  // Reading the label as unsigned char matters because std::isalnum is undefined for negative
  // values, which a plain char can hold for bytes above 0x7f.
  for (unsigned char c : label)
    if (!std::isalnum(c) && c != '-' && c != '_' && c != '/' && c != ':') return false;
  return true;
}

// Window options from the page; camelCase as the page module sends them.
std::optional<WindowConfig> window_options(const json& options, std::string& error) {
  const std::string command = "plugin:webview|create_webview_window";
  WindowConfig config;
  auto label = args::string(options, "label", command, error);
  if (!label) return std::nullopt;
  if (!valid_label(*label)) {
    error = "invalid window label: " + *label;
    return std::nullopt;
  }
  config.label = *label;
  // From here on the readers share one error string that is tested only after the last of them. A
  // default filled in after a failed read never leaves this function, because the config is
  // returned only when the error is still empty.
  config.url = args::optional_string(options, "url", command, error).value_or("index.html");
  config.title = args::optional_string(options, "title", command, error).value_or("");
  config.width = args::optional_number(options, "width", command, error).value_or(800);
  config.height = args::optional_number(options, "height", command, error).value_or(600);
  // Size limits and position get no default, so "not given" stays distinct from a number such as
  // 0.
  config.min_width = args::optional_number(options, "minWidth", command, error);
  config.min_height = args::optional_number(options, "minHeight", command, error);
  config.max_width = args::optional_number(options, "maxWidth", command, error);
  config.max_height = args::optional_number(options, "maxHeight", command, error);
  config.x = args::optional_number(options, "x", command, error);
  config.y = args::optional_number(options, "y", command, error);
  config.center = args::optional_bool(options, "center", command, error).value_or(false);
  config.resizable = args::optional_bool(options, "resizable", command, error).value_or(true);
  config.maximized = args::optional_bool(options, "maximized", command, error).value_or(false);
  config.decorations = args::optional_bool(options, "decorations", command, error).value_or(true);
  config.transparent = args::optional_bool(options, "transparent", command, error).value_or(false);
  config.focus = args::optional_bool(options, "focus", command, error).value_or(true);
  config.visible = args::optional_bool(options, "visible", command, error).value_or(true);
  // Callers must pass in an empty error string: a leftover text would make valid options fail
  // here.
  if (!error.empty()) return std::nullopt;
  // Only the program's own pages may be shown in a shell window.
  if (config.url.find("://") != std::string::npos && !is_app_uri(config.url)) {
    error = "url not allowed for a window: " + config.url;
    return std::nullopt;
  }
  return config;
}

// The handlers capture nothing and take the application and the calling window from the context on
// each call, so the extension itself holds no state.
class WebviewExtension : public Extension {
 public:
  std::string name() const override { return "webview"; }

  void register_commands(CommandRegistry& registry) override {
    registry.add("webview", "create_webview_window", [](const CallContext& ctx, const json& args, Reply reply) {
      // The page may nest the fields under "options" or send them at the top level. The contains()
      // test has to come first, since operator[] on a const json requires the key to exist.
      const json& options = args.contains("options") && args["options"].is_object() ? args["options"] : args;
      std::string error;
      auto config = window_options(options, error);
      // The label is read again from the raw options because config is empty after a failed parse,
      // and the error event below still has to name the window it concerns. A label that is
      // missing or not a string becomes "".
      const std::string label = options.value("label", json()).is_string() ? options["label"].get<std::string>() : "";
      // A duplicate label only sets the error, so it takes the same path as bad options and no
      // second window is made.
      if (config && ctx.app->window(config->label))
        error = "a window with the label " + config->label + " already exists";
      if (!error.empty()) {
        // A failure is told twice: as an event carrying the requested label, and as the error
        // reply to this call.
        ctx.app->emit("shell://error", {{"label", label}, {"error", error}}, ctx.window_label);
        return reply.err(error);
      }
      ctx.app->create_window(*config);
      ctx.app->emit("shell://created", {{"label", config->label}}, ctx.window_label);
      reply.ok();
    });
    registry.add("webview", "get_all_webviews", [](const CallContext& ctx, const json&, Reply reply) {
      json list = json::array();
      // Each window contributes one entry, with the window's label standing for the web view too.
      for (Window* window : ctx.app->windows())
        list.push_back({{"label", window->label()}, {"windowLabel", window->label()}});
      reply.ok(list);
    });
    registry.add("webview", "internal_toggle_devtools", [](const CallContext& ctx, const json& args, Reply reply) {
      // The result is null when the arguments name a label no window has, so the check below must
      // precede any use of the window.
      Window* window = target_window(ctx, args);
      if (!window) return reply.err("window not found for plugin:webview|internal_toggle_devtools");
      WebKitWebInspector* inspector = webkit_web_view_get_inspector(window->web_view());
      // WebKit gives the inspector a web view of its own only while it is displayed, so a non-null
      // result means it is open and the toggle should close it.
      if (webkit_web_inspector_get_web_view(inspector))
        webkit_web_inspector_close(inspector);
      else
        webkit_web_inspector_show(inspector);
      reply.ok();
    });
    registry.add("webview", "webview_position", [](const CallContext& ctx, const json& args, Reply reply) {
      Window* window = target_window(ctx, args);
      if (!window) return reply.err("window not found for plugin:webview|webview_position");
      GtkAllocation area;
      gtk_widget_get_allocation(GTK_WIDGET(window->web_view()), &area);
      reply.ok({{"x", area.x}, {"y", area.y}});
    });
    registry.add("webview", "webview_size", [](const CallContext& ctx, const json& args, Reply reply) {
      Window* window = target_window(ctx, args);
      if (!window) return reply.err("window not found for plugin:webview|webview_size");
      GtkAllocation area;
      gtk_widget_get_allocation(GTK_WIDGET(window->web_view()), &area);
      // GTK allocations are in logical pixels; multiplying by the integer scale factor gives
      // device pixels. An 800 by 600 area at scale 2 is answered as 1600 by 1200.
      const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window->web_view()));
      reply.ok({{"width", area.width * scale}, {"height", area.height * scale}});
    });
  }
};

}  // namespace

// The class sits in an unnamed namespace, so other source files can obtain the extension only
// through this function.
std::unique_ptr<Extension> make_webview_extension() { return std::make_unique<WebviewExtension>(); }

}  // namespace shell
