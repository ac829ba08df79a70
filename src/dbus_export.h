// Putting one of the tray's objects on the session bus.
#pragma once

#include <gio/gio.h>

#include <string>

namespace halvoren {

// Exports `object` at `path` with `interface` (null when its description
// did not parse), its calls going to `vtable`. The registration id, or 0
// with `error` naming `what` ("tray menu") and the reason.
guint export_object(GDBusConnection* connection, const std::string& path, GDBusInterfaceInfo* interface,
                    const GDBusInterfaceVTable& vtable, gpointer object, const std::string& what, std::string& error);

}  // namespace halvoren
