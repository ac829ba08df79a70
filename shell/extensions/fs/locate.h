// Where a path from a page leads, worked out before anything is touched, so
// that scope checks judge the real, canonical place: symbolic links of the
// existing part resolved, no "." or ".." left.
#pragma once

#include <optional>
#include <string>

#include "shell/chosen_paths.h"
#include "shell/command.h"
#include "shell/scope_match.h"

namespace shell::fs {

// The page's path as an absolute path without "." or empty segments.
// `base_dir`, when given, is the directory a relative path is taken in; the
// path must then be relative. Without it the path must be absolute. Paths
// with ".." segments or NUL characters are refused with an error text.
std::optional<std::string> absolute_path(const std::string& path, const std::optional<std::string>& base_dir,
                                         std::string& error);

struct Location {
  // The named entry itself: its parent directory resolved through
  // realpath, then its own name. A symbolic link here is not followed.
  std::string entry;
  // Where the entry leads: realpath of the entry when it exists, the entry
  // itself when nothing is there yet, and nothing for a symbolic link whose
  // target cannot be resolved (broken, or a loop).
  std::optional<std::string> target;
  bool exists = false;   // something (possibly a broken link) is at `entry`
  bool is_link = false;  // that something is a symbolic link
};

// Resolves an absolute path from absolute_path(). Touches the file system
// (realpath, lstat): call it off the main loop. The missing tail of a path
// is appended to its longest existing ancestor, so a directory about to be
// created compares like an existing one; a missing part that is in fact a
// broken link, or a file used as a directory, is an error.
std::optional<Location> locate(const std::string& absolute, std::string& error);

// The scope, or the user's choices of this run (`chosen`, may be null), must
// admit both the entry and where it leads, so neither a path nor a symbolic
// link can reach outside them. A deny value of the scope wins over a choice.
bool admitted(const ScopeSet& scope, const Location& location, const PathVariables& vars,
              const ChosenPaths* chosen = nullptr);

// "path not allowed on the configured scope: " + path
std::string scope_refusal(const std::string& path);

}  // namespace shell::fs
