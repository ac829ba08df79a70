// The start-up bundle: configuration, grants, icon, package information and
// the embedded front-end. Built once, on the start-up context thread.
#pragma once

#include <optional>
#include <string>

#include "shell/application.h"

namespace halvoren {

inline constexpr const char* kProductName = "Halvoren";
inline constexpr const char* kVersion = "1.0.60";
inline constexpr const char* kIdentifier = "net.halvoren.desktop.app.client";
// The name of the desktop file the package installs (packaging/halvoren.desktop),
// without ".desktop". The package's icons are named by the identifier.
inline constexpr const char* kDesktopEntry = "halvoren";

// The context, or an error text when a built-in literal does not parse
// (a build defect).
std::optional<shell::Context> build_app_context(std::string& error);

shell::WindowConfig main_window_config();

}  // namespace halvoren
