/*
 * Lets a second start of the program hand its arguments to the first, with a name on the session
 * bus as the lock. initialize asks for the name: the process that gets it exports an object whose
 * ExecuteCallback method runs the callback, and one that does not calls that method and exits.
 * Both sides derive the name and path from the identifier with the same two functions, which is
 * how they find each other. Without a bus or an answer, the process runs on its own.
 */
#include "shell/extensions/single_instance/single_instance.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>

#include "shell/application.h"

namespace shell {
namespace {

constexpr const char* kInterface = "org.SingleInstance.DBus";
// The method name and its argument types are repeated in hand_over and in the handler, and must
// match there.
constexpr const char* kIntrospection =
    "<node><interface name='org.SingleInstance.DBus'>"
    "<method name='ExecuteCallback'><arg type='as' name='argv' direction='in'/>"
    "<arg type='s' name='cwd' direction='in'/></method>"
    "</interface></node>";

constexpr guint32 kPrimaryOwner = 1;  // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER

// Asks the running instance to take over; true when it answered.
bool hand_over(GDBusConnection* bus, const std::string& name, const std::string& path,
               const std::vector<std::string>& args) {
  GCharPtr cwd(g_get_current_dir());
  GVariantBuilder list;
  // g_variant_new below consumes the builder: it reads "(ass)" as a string array taken from the
  // builder, then one string.
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& arg : args) g_variant_builder_add(&list, "s", arg.c_str());
  GErrorPtr error;
  GVariantPtr reply(g_dbus_connection_call_sync(bus, name.c_str(), path.c_str(), kInterface, "ExecuteCallback",
                                                g_variant_new("(ass)", &list, cwd ? cwd.get() : ""), nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, error.out()));
  if (!reply)
    std::fprintf(stderr, "single instance: the running instance did not answer: %s\n", error.message().c_str());
  return static_cast<bool>(reply);
}

}  // namespace

// "org.example.my-app" becomes "org.example.my_app.SingleInstance".
std::string SingleInstanceExtension::bus_name_for(const std::string& identifier) {
  std::string name = identifier;
  for (auto& c : name)
    if (c == '-') c = '_';
  return name + ".SingleInstance";
}

// Elements of a D-Bus object path may hold only ASCII letters, digits and underscores, so
// "org.example.my-app" becomes "/org/example/my_app/SingleInstance".
std::string SingleInstanceExtension::object_path_for(const std::string& identifier) {
  std::string path = "/";
  for (char c : identifier) path += (c == '.') ? '/' : (g_ascii_isalnum(c) ? c : '_');
  return path + "/SingleInstance";
}

// The registered handler holds a plain pointer to this object, so it must be gone before the
// object is.
SingleInstanceExtension::~SingleInstanceExtension() {
  if (bus_ && registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
}

void SingleInstanceExtension::initialize(Application& app) {
  app_ = &app;
  GErrorPtr error;
  bus_ = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus_) {
    // Without a session bus there is nobody to hand over to: run alone.
    std::fprintf(stderr, "single instance: no session bus (%s)\n", error.message().c_str());
    return;
  }
  const std::string name = bus_name_for(app.config().identifier);
  const std::string path = object_path_for(app.config().identifier);

  // Without queueing, a taken name is reported at once, and this process cannot become the owner
  // later.
  GVariantPtr reply(g_dbus_connection_call_sync(
      bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error.out()));
  guint32 result = 0;
  if (reply) g_variant_get(reply.get(), "(u)", &result);
  // A failed request also leads to the hand-over attempt, as `result` is then still 0.
  if (!reply || result != kPrimaryOwner) {
    if (hand_over(bus_.get(), name, path, app.args())) {
      // _Exit runs no destructors or exit handlers and need not flush stdio, so output is flushed
      // first.
      std::fflush(nullptr);
      std::_Exit(0);
    }
    return;  // the other instance is stuck; better to run than to vanish
  }

  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
         GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<SingleInstanceExtension*>(data);
        if (g_strcmp0(method, "ExecuteCallback") != 0) {
          g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                                "unknown method");
          return;
        }
        GVariantIter* iter = nullptr;
        const gchar* cwd = nullptr;
        // "&s" borrows strings from `parameters`, so the arguments are copied into `args`; the
        // iterator is ours to free.
        g_variant_get(parameters, "(as&s)", &iter, &cwd);
        const GVariantIterPtr owned(iter);
        std::vector<std::string> args;
        const gchar* arg = nullptr;
        while (g_variant_iter_next(iter, "&s", &arg)) args.emplace_back(arg);
        // The callback runs before the reply is sent, while the second process waits in hand_over.
        // If it takes longer than the 5000 ms allowed there, that process counts this one as stuck
        // and runs on its own.
        if (self->callback_) self->callback_(*self->app_, args, cwd ? cwd : "");
        g_dbus_method_invocation_return_value(invocation, nullptr);
      },
      nullptr,
      nullptr,
      {}};
  // The connection keeps its own reference to the interface description.
  const GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
  // An id of 0 means failure; the destructor then has nothing to unregister.
  registration_ = g_dbus_connection_register_object(bus_.get(), path.c_str(), node->interfaces[0], &vtable, this,
                                                    nullptr, error.out());
  if (!registration_)
    std::fprintf(stderr, "single instance: cannot export the interface: %s\n", error.message().c_str());
}

}  // namespace shell
