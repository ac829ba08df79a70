#include "shell/extensions/http/cookie_store.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace shell::http {
namespace {

// Makes sure the file exists as a private regular file before SQLite opens
// it; SQLite keeps the mode of an existing file and gives its journal the
// same one.
bool make_private_file(const std::string& path, std::string& error) {
  const int fd = g_open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!ok) error = path + " is not a regular file";
  if (ok && (info.st_mode & 0777) != 0600 && fchmod(fd, 0600) != 0) {
    error = "cannot make " + path + " private: " + std::strerror(errno);
    ok = false;
  }
  close(fd);
  return ok;
}

}  // namespace

GObjectPtr<SoupCookieJar> open_cookie_jar(const std::string& config_dir, std::string& error) {
  if (config_dir.empty()) {
    error = "no configuration directory for the cookie file";
    return nullptr;
  }
  if (g_mkdir_with_parents(config_dir.c_str(), 0700) != 0) {
    error = "cannot create " + config_dir + ": " + std::strerror(errno);
    return nullptr;
  }
  const std::string path = config_dir + "/" + kCookieFileName;
  if (!make_private_file(path, error)) return nullptr;
  return adopt(soup_cookie_jar_db_new(path.c_str(), FALSE));
}

}  // namespace shell::http
