// The shell's own command families: app, event, window, webview, path.
#pragma once

#include <memory>
#include <vector>

#include "shell/extension.h"

namespace shell {

std::vector<std::unique_ptr<Extension>> core_extensions();

// Window selected by the optional `label` argument, else the caller's.
Window* target_window(const CallContext& ctx, const json& args);

}  // namespace shell
