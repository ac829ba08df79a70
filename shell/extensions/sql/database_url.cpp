#include "shell/extensions/sql/database_url.h"

#include <string_view>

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

}  // namespace shell::sql
