// The second page channel: commands whose arguments or answers carry raw
// bytes arrive as requests to shell-ipc://localhost/?m=<message>, with the
// bytes as the request body; the answer is the response body.
#pragma once

#include <webkit2/webkit2.h>

namespace shell {

class Application;

inline constexpr const char* kIpcScheme = "shell-ipc";

void register_ipc_protocol(WebKitWebContext* context, Application* app);

}  // namespace shell
