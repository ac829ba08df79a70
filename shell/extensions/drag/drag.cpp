/*
 * Connects the start_drag command and GTK's drag signals to the page. A start_drag call is parsed
 * first, its files and icon are prepared in the background, and the drag begins back on the main
 * loop; its end answers the call and emits an event. In the other direction, a window that allows
 * drops gets a watch keyed by its web view, and the shared emission hooks search that map to pass
 * motion and drop on. Hooks and signal handlers hold a raw pointer to the extension, so shutdown
 * and the destructor both remove them.
 */
#include "shell/extensions/drag/drag.h"

#include <glib/gstdio.h>

#include "shell/application.h"
#include "shell/extensions/drag/drag_icon.h"
#include "shell/extensions/drag/uri_list.h"
#include "shell/main_thread.h"
#include "shell/window.h"

namespace shell {
namespace {

// What a drag-out needs from the disk, gathered off the main loop.
struct Prepared {
  std::vector<std::string> uris;
  GObjectPtr<GdkPixbuf> icon;
  std::string error;
};

// Stops at the first path that fails, so one missing file refuses the whole drag. Callers must
// test error: an empty icon without an error is normal when neither an image nor a body was sent.
Prepared prepare(const drag::DragRequest& request, const std::string& body) {
  Prepared prepared;
  for (const auto& path : request.paths) {
    GStatBuf info;
    if (g_stat(path.c_str(), &info) != 0) {
      prepared.error = "no such file to drag: " + path;
      return prepared;
    }
    auto uri = drag::uri_for_path(path);
    if (!uri) {
      prepared.error = "cannot name the file to drag: " + path;
      return prepared;
    }
    prepared.uris.push_back(*uri);
  }
  prepared.icon = drag::load_icon(request.image, body, prepared.error);
  return prepared;
}

}  // namespace

DragExtension::~DragExtension() {
  remove_hooks();
  drop_watches();
}

// Resetting a drag that still runs cancels it and releases the pointer. The destructor may repeat
// the other two steps, because they leave the map empty and the hook ids at 0.
void DragExtension::shutdown(Application&) {
  drag_out_.reset();
  remove_hooks();
  drop_watches();
}

void DragExtension::drop_watches() {
  // Removes just the destroy handler, whose data is the extension. The watches' own handlers carry
  // the watch as data and go when clear() destroys it.
  for (const auto& [view, watch] : watches_) g_signal_handlers_disconnect_by_data(view, this);
  watches_.clear();
}

void DragExtension::register_commands(CommandRegistry& registry) {
  registry.add("drag", "start_drag", [this](const CallContext& ctx, const json& args, Reply reply) {
    std::string error;
    auto request = drag::parse_start_drag(args, error);
    if (!request) return reply.err(error);
    // drag_out_ is set only once preparation is over, so starting_ covers the gap before it.
    // Without it, two quick calls could both reach begin().
    if (drag_out_ || starting_) return reply.err("a drag is already in progress");
    start(ctx.app, ctx.window_label, std::move(*request), ctx.body, std::move(reply));
  });
}

void DragExtension::start(Application* app, const std::string& label, drag::DragRequest request,
                          std::shared_ptr<const std::string> body, Reply reply) {
  starting_ = true;
  // Shared because the failure paths below and the drag's end callback all need the same reply.
  auto shared = std::make_shared<Reply>(std::move(reply));
  auto prepared = std::make_shared<Prepared>();
  const bool move = request.move;
  run_in_background(
      [prepared, request = std::move(request), body] { *prepared = prepare(request, body ? *body : std::string()); },
      [this, app, label, prepared, shared, move] {
        // Cleared before the early returns, or one failed preparation would refuse later drags.
        starting_ = false;
        if (!prepared->error.empty()) return shared->err(prepared->error);
        // Looked up again by label, since the window may have closed while the files were being
        // prepared.
        Window* window = app ? app->window(label) : nullptr;
        if (!window) return shared->err("the window " + label + " is gone; there is nothing to drag from");
        std::string error;
        drag_out_ = drag::DragOut::begin(
            GTK_WIDGET(window->web_view()), std::move(prepared->uris), prepared->icon.get(), move,
            [this, app, label, shared](const std::string& result) {
              shared->ok(json{{"result", result}});
              if (app) app->emit(kEndEvent, json{{"result", result}}, label);
              // Not destroyed from inside its own signal: the next turn of the loop.
              post_to_main([this] { drag_out_.reset(); });
            },
            error);
        if (!drag_out_) shared->err(error);
      });
}

void DragExtension::window_created(Application& app, Window& window) {
  if (!window.config().drag_drop_enabled) return;
  install_hooks();
  GtkWidget* view = GTK_WIDGET(window.web_view());
  const std::string label = window.label();
  Application* application = &app;
  // Held weakly so a watch doesn't keep the record of paths alive; once that is gone, a drop is
  // still reported but not recorded.
  std::weak_ptr<ChosenPaths> chosen = app.chosen_paths();
  watches_[view] = std::make_unique<drag::DropWatch>(
      view, [application, label, chosen](const std::string& event, const json& payload) {
        auto list = chosen.lock();
        // Only a drop goes on to the lines below, which need "paths" in the payload; a leave, for
        // one, carries null.
        if (event != drag::DropWatch::kDropEvent || !list) return application->emit(event, payload, label);
        // The dropped files become the page's to read; they are recorded
        // (which looks at the disk) before the page hears of them.
        auto paths = payload.at("paths").get<std::vector<std::string>>();
        run_in_background([list, paths] { list->add(paths, ChosenPaths::Keep::across_runs); },
                          [application, label, event, payload] { application->emit(event, payload, label); });
      });
  g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroyed), this);
}

void DragExtension::on_view_destroyed(GtkWidget* view, gpointer self) {
  auto* extension = static_cast<DragExtension*>(self);
  // GTK may emit destroy more than once for a widget, and one run is enough. Erasing the entry
  // while the view still exists lets the watch disconnect from it.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_view_destroyed), self);
  extension->watches_.erase(view);
}

void DragExtension::install_hooks() {
  // One pair of hooks serves all watched windows, so later calls do nothing.
  if (motion_hook_) return;
  motion_signal_ = g_signal_lookup("drag-motion", GTK_TYPE_WIDGET);
  drop_signal_ = g_signal_lookup("drag-drop", GTK_TYPE_WIDGET);
  motion_hook_ = g_signal_add_emission_hook(motion_signal_, 0, on_hook, this, nullptr);
  drop_hook_ = g_signal_add_emission_hook(drop_signal_, 0, on_hook, this, nullptr);
}

void DragExtension::remove_hooks() {
  if (motion_hook_) g_signal_remove_emission_hook(motion_signal_, motion_hook_);
  if (drop_hook_) g_signal_remove_emission_hook(drop_signal_, drop_hook_);
  // Zeroed ids make a second removal harmless and let install_hooks() start afresh.
  motion_hook_ = drop_hook_ = 0;
}

// Runs for these signals on any GTK widget, so views missing from the map are passed over. The
// values are the widget, the context, x and y, in that order. A hook only observes: its return
// value decides whether it stays installed, not whether the drag is accepted.
gboolean DragExtension::on_hook(GSignalInvocationHint* hint, guint count, const GValue* params, gpointer self) {
  auto* extension = static_cast<DragExtension*>(self);
  if (count < 4) return TRUE;
  auto it = extension->watches_.find(GTK_WIDGET(g_value_get_object(&params[0])));
  if (it == extension->watches_.end()) return TRUE;
  auto* context = GDK_DRAG_CONTEXT(g_value_get_object(&params[1]));
  const int x = g_value_get_int(&params[2]);
  const int y = g_value_get_int(&params[3]);
  if (hint->signal_id == extension->motion_signal_)
    it->second->motion(context, x, y);
  else
    it->second->drop(context, x, y);
  return TRUE;  // stay installed
}

}  // namespace shell
