/*
 * Registers an object with GDBus and turns both ways this can fail, a missing interface
 * description and a refused registration, into an error text.
 */
#include "src/dbus_export.h"

#include "shell/gobject_ptr.h"

namespace halvoren {

guint export_object(GDBusConnection* connection, const std::string& path, GDBusInterfaceInfo* interface,
                    const GDBusInterfaceVTable& vtable, gpointer object, const std::string& what, std::string& error) {
  if (!interface) {
    error = "the " + what + "'s D-Bus interface description is invalid";
    return 0;
  }
  shell::GErrorPtr failure;
  // The null argument is the destroy callback: the connection does not own `object`, so the caller
  // must unregister it before destroying it.
  const guint registration =
      g_dbus_connection_register_object(connection, path.c_str(), interface, &vtable, object, nullptr, failure.out());
  if (registration == 0) error = "cannot export the " + what + " at " + path + ": " + failure.message();
  return registration;
}

}  // namespace halvoren
