/*
 * Builds the check that turns a requested path into the file to open. The returned closure shares
 * one const Places among all its copies. Each call makes the path absolute, locates it on disk,
 * rules out the shell's own folder and only then asks the scope.
 */
#include "shell/local_files/readable_files.h"

#include <utility>

#include "shell/extensions/fs/locate.h"
#include "shell/scope_match.h"

namespace shell::local_files {
namespace {

// The prefix must end at a slash: "/a/b" holds "/a/b/c" but not "/a/bc".
bool inside(const std::string& folder, const std::string& path) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            (folder == "/" || path[folder.size()] == '/'));
}

struct Places {
  ScopeSet scope;
  PathVariables vars;
  std::shared_ptr<const ChosenPaths> chosen;
  std::optional<std::string> shell_dir;  // canonical
};

std::optional<std::string> canonical(const std::string& path) {
  std::string error;
  const auto at = fs::locate(path, error);
  if (!at) return std::nullopt;
  return at->target;
}

}  // namespace

FileAdmission page_readable_files(const AppPaths& paths, ScopeSet scope, std::shared_ptr<const ChosenPaths> chosen) {
  auto places =
      std::make_shared<const Places>(Places{std::move(scope), path_variables(paths), std::move(chosen),
                                            paths.shell_dir.empty() ? std::nullopt : canonical(paths.shell_dir)});
  return [places](const std::string& path) -> std::optional<std::string> {
    std::string error;
    const auto absolute = fs::absolute_path(path, std::nullopt, error);
    if (!absolute) return std::nullopt;
    const auto at = fs::locate(*absolute, error);
    if (!at || !at->exists || !at->target) return std::nullopt;
    // One of the two forms lying in the shell's folder is enough, and this comes before the scope
    // test, so no allow pattern can open that folder.
    if (places->shell_dir && (inside(*places->shell_dir, at->entry) || inside(*places->shell_dir, *at->target)))
      return std::nullopt;
    if (!fs::admitted(places->scope, *at, places->vars, places->chosen.get())) return std::nullopt;
    return at->target;
  };
}

}  // namespace shell::local_files
