/*
 * Derives the per-user folders from GLib's base directories and the identifier; it only builds the
 * strings and creates no folder.
 */
#include "shell/app_paths.h"

#include <glib.h>

namespace shell {
namespace {

std::string join(const char* base, const std::string& leaf) { return std::string(base) + "/" + leaf; }

}  // namespace

AppPaths AppPaths::for_identifier(const std::string& identifier) {
  AppPaths paths;
  paths.config_dir = join(g_get_user_config_dir(), identifier);
  paths.data_dir = join(g_get_user_data_dir(), identifier);
  paths.cache_dir = join(g_get_user_cache_dir(), identifier);
  // The same folder as data_dir, so access to one is access to both.
  paths.local_data_dir = paths.data_dir;
  paths.log_dir = join(g_get_user_state_dir(), identifier) + "/logs";
  paths.shell_dir = paths.data_dir + "/shell";
  return paths;
}

}  // namespace shell
