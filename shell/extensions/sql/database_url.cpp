#include "shell/extensions/sql/database_url.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "shell/gobject_ptr.h"

namespace shell::sql {

Result<std::string> resolve_database_url(const std::string& url, const std::string& base_dir) {
  constexpr std::string_view kScheme = "sqlite:";
  if (url.compare(0, kScheme.size(), kScheme) != 0)
    return Result<std::string>::fail("unsupported database URL " + url + ": expected sqlite:<file name>");
  const std::string name = url.substr(kScheme.size());
  if (name.empty()) return Result<std::string>::fail("database URL " + url + " names no file");
  if (name.front() == '/' || name.find("..") != std::string::npos || name.find('\0') != std::string::npos ||
      name.back() == '/')
    return Result<std::string>::fail("database URL " + url +
                                     " must name a file inside the application's configuration directory");
  if (base_dir.empty()) return Result<std::string>::fail("the application's configuration directory is unknown");
  return Result<std::string>::ok(base_dir + "/" + name);
}

Result<std::string> database_file_path(const std::string& base_dir, const std::string& name) {
  if (g_mkdir_with_parents(base_dir.c_str(), 0700) != 0)
    return Result<std::string>::fail("could not create the directory " + base_dir + ": " + std::strerror(errno));
  const GCharPtr canonical(realpath(base_dir.c_str(), nullptr));
  if (!canonical)
    return Result<std::string>::fail("could not resolve the directory " + base_dir + ": " + std::strerror(errno));

  std::string path = canonical.get();
  std::string_view rest = name;
  for (auto slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
    const std::string_view part = rest.substr(0, slash);
    rest.remove_prefix(slash + 1);
    if (part.empty() || part == ".") continue;
    path += "/" + std::string(part);
    GStatBuf info;
    if (g_lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT || g_mkdir(path.c_str(), 0700) != 0)
        return Result<std::string>::fail("could not create the directory " + path + ": " + std::strerror(errno));
      continue;
    }
    if (S_ISLNK(info.st_mode)) return Result<std::string>::fail("the database folder " + path + " is a symbolic link");
    if (!S_ISDIR(info.st_mode)) return Result<std::string>::fail("the database folder " + path + " is not a folder");
  }
  return Result<std::string>::ok(path + "/" + std::string(rest));
}

}  // namespace shell::sql
