#include "shell/chosen_paths.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace shell {
namespace {

std::optional<std::string> real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void ChosenPaths::add(const std::vector<std::string>& paths) {
  std::set<std::string, std::less<>> files, folders;
  for (std::string path : paths) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty() || path.front() != '/') continue;
    const auto slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    if (name == "." || name == "..") continue;
    const auto parent = real_path(slash == 0 ? "/" : path.substr(0, slash));
    if (!parent) continue;
    // The entry as named: a link among the chosen is itself admitted, as is
    // a file that a save is about to create.
    const std::string entry = name.empty() ? *parent : (*parent == "/" ? "" : *parent) + "/" + name;
    files.insert(entry);
    if (const auto target = real_path(entry)) {
      (is_directory(*target) ? folders : files).insert(*target);
    }
  }
  const std::lock_guard lock(mutex_);
  files_.merge(files);
  folders_.merge(folders);
}

bool ChosenPaths::admits(std::string_view canonical_path) const {
  const std::lock_guard lock(mutex_);
  if (files_.find(canonical_path) != files_.end()) return true;
  for (const std::string& folder : folders_) {
    if (canonical_path == folder) return true;
    const std::string_view prefix = folder == "/" ? std::string_view() : std::string_view(folder);
    if (canonical_path.size() > prefix.size() && canonical_path.substr(0, prefix.size()) == prefix &&
        canonical_path[prefix.size()] == '/')
      return true;
  }
  return false;
}

}  // namespace shell
