/*
 * Turns a page's database URL into a file path in two steps. resolve_database_url judges the text
 * alone, without touching the disk; database_file_path walks the name on disk, makes its folders
 * and refuses links. The second step relies on the first having refused "..", since it appends
 * each folder name as it stands.
 */
#include "shell/extensions/sql/database_url.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "shell/extensions/sql/connection.h"
#include "shell/gobject_ptr.h"

namespace shell::sql {
namespace {

// realpath of the longest existing ancestor of an absolute path, the
// missing rest appended.
std::string resolved(const std::string& path) {
  std::string head = path;
  std::string tail;
  // Each failed realpath moves the last component from head to tail. For /home/u/new/x where only
  // /home/u exists, tail grows to /x and then /new/x, and the real path of /home/u goes in front.
  while (!head.empty()) {
    // A bare root is dropped when a tail follows, since "/" and "/x" would join to "//x".
    if (const GCharPtr real{realpath(head.c_str(), nullptr)})
      return std::string(real.get()) == "/" && !tail.empty() ? tail : real.get() + tail;
    const auto slash = head.rfind('/');
    if (slash == std::string::npos) break;
    tail = head.substr(slash) + tail;
    head.erase(slash);
  }
  return path;
}

}  // namespace

Result<std::string> resolve_database_url(const std::string& url, const std::string& base_dir) {
  constexpr std::string_view kScheme = "sqlite:";
  if (url.compare(0, kScheme.size(), kScheme) != 0)
    return Result<std::string>::fail("unsupported database URL " + url + ": expected sqlite:<file name>");
  const std::string name = url.substr(kScheme.size());
  if (name.empty()) return Result<std::string>::fail("database URL " + url + " names no file");
  if (is_in_memory(name)) return Result<std::string>::ok(kInMemoryName);
  if (g_ascii_strncasecmp(name.c_str(), "file:", 5) == 0)
    return Result<std::string>::fail("database URL " + url +
                                     " is a SQLite file URI; name a file inside the application's configuration "
                                     "directory (sqlite:<file name>) or use sqlite::memory:");
  // ".." is refused anywhere in the name, so even a..b.db fails.
  if (name.front() == '/' || name.find("..") != std::string::npos || name.find('\0') != std::string::npos ||
      name.back() == '/')
    return Result<std::string>::fail("database URL " + url +
                                     " must name a file inside the application's configuration directory");
  if (base_dir.empty()) return Result<std::string>::fail("the application's configuration directory is unknown");
  return Result<std::string>::ok(base_dir + "/" + name);
}

bool is_in_memory(const std::string& name) { return name == kInMemoryName; }

Result<std::string> database_file_path(const std::string& base_dir, const std::string& name,
                                       const std::string& refused_dir) {
  if (g_mkdir_with_parents(base_dir.c_str(), 0700) != 0)
    return Result<std::string>::fail("could not create the directory " + base_dir + ": " + std::strerror(errno));
  // Links in base_dir itself are resolved here, so the walk below only has to look for links
  // beneath it.
  const GCharPtr canonical(realpath(base_dir.c_str(), nullptr));
  if (!canonical)
    return Result<std::string>::fail("could not resolve the directory " + base_dir + ": " + std::strerror(errno));

  std::string path = canonical.get();
  std::string_view rest = name;
  for (auto slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
    const std::string_view part = rest.substr(0, slash);
    rest.remove_prefix(slash + 1);
    // Empty and "." parts add nothing: a//./b.db makes only the folder a.
    if (part.empty() || part == ".") continue;
    path += "/" + std::string(part);
    GStatBuf info;
    // lstat reports a link as a link, where stat would describe the folder behind it.
    if (g_lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT || g_mkdir(path.c_str(), 0700) != 0)
        return Result<std::string>::fail("could not create the directory " + path + ": " + std::strerror(errno));
      continue;
    }
    if (S_ISLNK(info.st_mode)) return Result<std::string>::fail("the database folder " + path + " is a symbolic link");
    if (!S_ISDIR(info.st_mode)) return Result<std::string>::fail("the database folder " + path + " is not a folder");
  }
  path += "/" + std::string(rest);
  if (!refused_dir.empty()) {
    const std::string refused = resolved(refused_dir);
    // The character after the prefix must be a slash: with /data/shell refused, /data/shell/x.db
    // matches but /data/shell2/x.db does not.
    if (path.size() > refused.size() && path.compare(0, refused.size(), refused) == 0 && path[refused.size()] == '/')
      return Result<std::string>::fail("the database file " + path + " lies in the shell's own folder");
  }
  return Result<std::string>::ok(std::move(path));
}

}  // namespace shell::sql
