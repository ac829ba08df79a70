/*
 * Turns GIO's asynchronous D-Bus calls into one-shot C++ callbacks. Each function moves its
 * callback to the heap and passes the raw pointer as user data; the completion lambda takes
 * ownership back before anything else, so the callback is freed on success and failure alike.
 */
#include "shell/extensions/notification/bus_call.h"

#include <memory>

namespace shell {

void with_session_bus(BusReady ready) {
  auto* heap = std::make_unique<BusReady>(std::move(ready)).release();  // the callback below owns it
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<BusReady> ready(static_cast<BusReady*>(data));
        GErrorPtr error;
        auto bus = adopt(g_bus_get_finish(result, error.out()));
        if (!bus) return (*ready)(nullptr, "no session bus: " + error.message());
        // GIO keeps the session bus alive for the whole process.
        (*ready)(bus.get(), {});
      },
      heap);
}

void bus_call(GDBusConnection* bus, const char* destination, const char* path, const char* interface,
              const char* method, GVariant* parameters, const GVariantType* reply_type, BusAnswer answer) {
  auto* heap = std::make_unique<BusAnswer>(std::move(answer)).release();  // the callback below owns it
  g_dbus_connection_call(
      bus, destination, path, interface, method, parameters, reply_type, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<BusAnswer> answer(static_cast<BusAnswer*>(data));
        GErrorPtr error;
        GVariantPtr value(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
        if (!value) {
          // A remote error carries the D-Bus error name in front of its message; stripping leaves
          // the text the service wrote. The fallback below covers a null result that came without
          // an error, so the callback still gets a reason.
          if (error && g_dbus_error_is_remote_error(error.get())) g_dbus_error_strip_remote_error(error.get());
          return (*answer)(nullptr, error ? error.message() : std::string("no answer"));
        }
        (*answer)(std::move(value), {});
      },
      heap);
}

}  // namespace shell
