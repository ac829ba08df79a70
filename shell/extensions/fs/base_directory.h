// Directory names a page may put before a relative path ("AppCache",
// "Download", ...), the same names plugin:path|resolve_directory knows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/app_paths.h"

namespace shell::fs {

// The directory's absolute path, or nothing for an unknown name or a user
// directory that is not set.
std::optional<std::string> base_directory(const AppPaths& paths, std::string_view name);

}  // namespace shell::fs
