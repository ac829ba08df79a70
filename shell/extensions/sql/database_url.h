// Database URLs of the page ("sqlite:halvoren.db") and the files they name.
#pragma once

#include <string>

#include "shell/extensions/sql/result.h"

namespace shell::sql {

// The file for `url` inside `base_dir`. Only "sqlite:" URLs with a relative
// name are accepted: an absolute name, a name holding "..", a NUL or an
// empty name is refused, so the page cannot reach files outside `base_dir`.
// SQLite's own "file:" URIs are refused too: their path and options are
// SQLite's to read, not a name in `base_dir`. "sqlite::memory:" names a
// database in memory and answers kInMemoryName, no file.
Result<std::string> resolve_database_url(const std::string& url, const std::string& base_dir);

// Whether a name past "sqlite:" is the database in memory.
bool is_in_memory(const std::string& name);

// Touches files, so it runs on the database thread. Creates `base_dir` when
// missing and the folders of `name` (a name resolve_database_url accepted)
// inside it, refusing any of them that is a symbolic link or no folder, and
// answers the file's path below the canonical path of `base_dir`. The file
// is then opened without following links, so it stays inside `base_dir`.
// A path inside `refused_dir` (the shell's own folder, should the
// configuration directory take it in) is refused.
Result<std::string> database_file_path(const std::string& base_dir, const std::string& name,
                                       const std::string& refused_dir = {});

}  // namespace shell::sql
