// Native desktop notifications. This platform has none the page can use
// through us, so both commands answer "unsupported" and the page shows a web
// notification instead. The answers come from a worker, after the command
// has returned, as every asynchronous command's do.
#pragma once

#include <string>

#include "shell/command.h"

namespace halvoren::native_notify {

// Would answer whether notifications are permitted.
void permission(shell::Reply reply);

// Would show a notification and answer null; its click would come back as
// the event "notification-clicked" carrying `id`.
void show(const std::string& id, const std::string& title, const std::string& body, shell::Reply reply);

}  // namespace halvoren::native_notify
