/*
 * Turns requests to open a URI or to show files into asynchronous GIO and D-Bus calls, and reports
 * how each ended through the caller's Done. The callback travels in a heap-allocated Pending,
 * released as the user data of a C callback, which takes it back and so frees it on return.
 * Opening needs one asynchronous step; showing items needs two, the session bus first and then the
 * method call, with the same Pending handed along.
 */
#include "shell/extensions/opener/launcher.h"

#include <gdk/gdk.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <utility>

#include "shell/gobject_ptr.h"

namespace shell::opener {
namespace {

struct Pending {
  Launcher::Done done;
  std::vector<std::string> uris;
};

// Hands ownership of `pending` to a GIO callback, which takes it back.
gpointer hand_over(std::unique_ptr<Pending> pending) { return pending.release(); }
std::unique_ptr<Pending> take_back(gpointer data) { return std::unique_ptr<Pending>(static_cast<Pending*>(data)); }

// A failure may come without a GError, so a fixed sentence stands in and Done still gets a text to
// tell it from success.
std::optional<std::string> outcome(bool ok, const GErrorPtr& error) {
  if (ok) return std::nullopt;
  return error ? error.message() : std::string("the desktop gave no reason");
}

// Lets the opened application take the focus (startup notification, or an
// activation token on Wayland) when there is a display.
GObjectPtr<GAppLaunchContext> launch_context() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  return adopt(G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
}

void launched(GObject* source, GAsyncResult* result, gpointer data) {
  auto pending = take_back(data);
  GErrorPtr error;
  // A null source marks the default-handler launch, which has no GAppInfo to finish on; the lambda
  // in open() passes it.
  const bool ok = source ? g_app_info_launch_uris_finish(G_APP_INFO(source), result, error.out())
                         : g_app_info_launch_default_for_uri_finish(result, error.out());
  pending->done(outcome(ok, error));
}

void shown(GObject* source, GAsyncResult* result, gpointer data) {
  auto pending = take_back(data);
  GErrorPtr error;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  pending->done(outcome(reply != nullptr, error));
}

void got_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto pending = take_back(data);
  GErrorPtr error;
  auto bus = adopt(g_bus_get_finish(result, error.out()));
  if (!bus) return pending->done(outcome(false, error));
  std::vector<const char*> uris;
  for (const auto& uri : pending->uris) uris.push_back(uri.c_str());
  uris.push_back(nullptr);
  // The "^as" format wants a null-terminated array and copies the strings, so local pointers into
  // `pending` will do. The empty text fills the method's second argument. The floating result is
  // taken over by the call below.
  GVariant* parameters = g_variant_new("(^ass)", uris.data(), "");
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, shown, hand_over(std::move(pending)));
}

class DesktopLauncher : public Launcher {
 public:
  void open(const std::string& uri, const std::optional<std::string>& app_id, Done done) override {
    auto context = launch_context();
    auto pending = std::make_unique<Pending>(Pending{std::move(done), {uri}});
    if (!app_id) {
      g_app_info_launch_default_for_uri_async(
          uri.c_str(), context.get(), nullptr,
          [](GObject*, GAsyncResult* result, gpointer data) { launched(nullptr, result, data); },
          hand_over(std::move(pending)));
      return;
    }
    const bool has_suffix = g_str_has_suffix(app_id->c_str(), ".desktop");
    const std::string id = has_suffix ? *app_id : *app_id + ".desktop";
    auto app = adopt(g_desktop_app_info_new(id.c_str()));
    if (!app) return pending->done("no installed application with the id " + *app_id);
    // A one-element list built in place; it points into the string that Pending holds until the
    // callback has run.
    GList uris{const_cast<char*>(pending->uris.front().c_str()), nullptr, nullptr};
    g_app_info_launch_uris_async(G_APP_INFO(app.get()), &uris, context.get(), nullptr, launched,
                                 hand_over(std::move(pending)));
  }

  void show_items(const std::vector<std::string>& uris, Done done) override {
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, got_bus,
              hand_over(std::make_unique<Pending>(Pending{std::move(done), uris})));
  }
};

}  // namespace

std::shared_ptr<Launcher> desktop_launcher() { return std::make_shared<DesktopLauncher>(); }

}  // namespace shell::opener
