// Asynchronous D-Bus calls with C++ callbacks. Everything answers on the
// main context of the calling thread; nothing here ever blocks on the bus.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "shell/gobject_ptr.h"

namespace shell {

// The session bus, or the reason there is none.
using BusReady = std::function<void(GDBusConnection* bus, const std::string& error)>;
void with_session_bus(BusReady ready);

// `result` is empty exactly when `error` is not.
using BusAnswer = std::function<void(GVariantPtr result, const std::string& error)>;

// Calls `method`; `parameters` may be floating (it is consumed).
void bus_call(GDBusConnection* bus, const char* destination, const char* path, const char* interface,
              const char* method, GVariant* parameters, const GVariantType* reply_type, BusAnswer answer);

}  // namespace shell
