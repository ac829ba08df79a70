// Database URLs of the page ("sqlite:halvoren.db") and the files they name.
#pragma once

#include <string>

#include "shell/extensions/sql/result.h"

namespace shell::sql {

// The file for `url` inside `base_dir`. Only "sqlite:" URLs with a relative
// name are accepted: an absolute name, a name holding "..", a NUL or an
// empty name is refused, so the page cannot reach files outside `base_dir`.
Result<std::string> resolve_database_url(const std::string& url, const std::string& base_dir);

}  // namespace shell::sql
