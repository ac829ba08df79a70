#include "shell/extensions/fs/locate.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace shell::fs {
namespace {

std::optional<std::string> real_path(const std::string& path, int& error_number) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) {
    error_number = errno;
    return std::nullopt;
  }
  return std::string(real.get());
}

std::string failure(const std::string& path, int error_number) {
  return "cannot resolve " + path + ": " + g_strerror(error_number);
}

std::string join(const std::string& dir, const std::string& name) { return dir == "/" ? "/" + name : dir + "/" + name; }

// realpath of the longest existing ancestor, with the missing rest appended.
std::optional<std::string> resolve_directory(const std::string& dir, std::string& error) {
  std::string head = dir;
  std::string tail;
  while (true) {
    int error_number = 0;
    if (auto real = real_path(head, error_number)) return *real == "/" && !tail.empty() ? tail : *real + tail;
    struct stat info {};
    if (::lstat(head.c_str(), &info) == 0) {
      // Something is there, yet it does not resolve: a dangling link (whose
      // target might lie anywhere) or a loop. Appending to it would let a
      // later mkdir follow it, so stop here.
      error =
          S_ISLNK(info.st_mode) ? "path leads through a broken symbolic link: " + head : failure(head, error_number);
      return std::nullopt;
    }
    if (errno != ENOENT) {
      error = failure(head, errno);
      return std::nullopt;
    }
    const auto slash = head.rfind('/');
    tail = head.substr(slash) + tail;
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
}

}  // namespace

std::optional<std::string> absolute_path(const std::string& path, const std::optional<std::string>& base_dir,
                                         std::string& error) {
  if (path.find('\0') != std::string::npos) {
    error = "path must not contain NUL characters";
    return std::nullopt;
  }
  std::string whole;
  if (base_dir) {
    if (!path.empty() && path.front() == '/') {
      error = "path must be relative to the base directory: " + path;
      return std::nullopt;
    }
    whole = *base_dir + "/" + path;
  } else {
    if (path.empty() || path.front() != '/') {
      error = "path must be absolute: " + path;
      return std::nullopt;
    }
    whole = path;
  }
  if (whole.empty() || whole.front() != '/') {
    error = "base directory is not absolute: " + whole;
    return std::nullopt;
  }
  std::string out;
  size_t start = 0;
  while (start <= whole.size()) {
    const size_t end = std::min(whole.find('/', start), whole.size());
    const std::string segment = whole.substr(start, end - start);
    if (segment == "..") {
      error = "path must not contain \"..\" segments: " + path;
      return std::nullopt;
    }
    if (!segment.empty() && segment != ".") out += "/" + segment;
    start = end + 1;
  }
  return out.empty() ? "/" : out;
}

std::optional<Location> locate(const std::string& absolute, std::string& error) {
  Location location;
  if (absolute == "/") {
    location.entry = "/";
    location.target = "/";
    location.exists = true;
    return location;
  }
  const auto slash = absolute.rfind('/');
  const std::string name = absolute.substr(slash + 1);
  const auto parent = resolve_directory(slash == 0 ? "/" : absolute.substr(0, slash), error);
  if (!parent) return std::nullopt;
  location.entry = join(*parent, name);

  struct stat info {};
  if (::lstat(location.entry.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      error = failure(location.entry, errno);
      return std::nullopt;
    }
    location.target = location.entry;  // nothing there yet: the entry is its own canonical form
    return location;
  }
  location.exists = true;
  location.is_link = S_ISLNK(info.st_mode);
  if (!location.is_link) {
    location.target = location.entry;
    return location;
  }
  int error_number = 0;
  location.target = real_path(location.entry, error_number);  // nothing for a broken link or a loop
  return location;
}

bool admitted(const ScopeSet& scope, const Location& location, const PathVariables& vars, const ChosenPaths* chosen) {
  const auto allowed = [&](const std::string& path) {
    return path_allowed(scope, path, vars) || (chosen && chosen->admits(path) && !path_denied(scope, path, vars));
  };
  return allowed(location.entry) && (!location.target || allowed(*location.target));
}

std::string scope_refusal(const std::string& path) { return "path not allowed on the configured scope: " + path; }

}  // namespace shell::fs
