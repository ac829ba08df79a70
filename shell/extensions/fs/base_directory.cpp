/*
 * Maps a directory name to an absolute path: the App names come from the application's own paths,
 * the others from GLib's lookup of the user's folders. Both sources pass through present(), which
 * turns null or empty into nothing, so a caller has a single kind of failure to check. Names must
 * match exactly, case included.
 */
#include "shell/extensions/fs/base_directory.h"

#include <glib.h>

namespace shell::fs {
namespace {

// GLib gives null for a special directory that is not configured, and building a std::string from
// null is undefined, so the check has to come first.
std::optional<std::string> present(const char* dir) {
  if (!dir || !*dir) return std::nullopt;
  return std::string(dir);
}

std::optional<std::string> present(const std::string& dir) {
  if (dir.empty()) return std::nullopt;
  return dir;
}

}  // namespace

std::optional<std::string> base_directory(const AppPaths& paths, std::string_view name) {
  if (name == "AppCache") return present(paths.cache_dir);
  if (name == "AppConfig") return present(paths.config_dir);
  if (name == "AppData") return present(paths.data_dir);
  if (name == "AppLocalData") return present(paths.local_data_dir);
  if (name == "AppLog") return present(paths.log_dir);
  if (name == "Cache") return present(g_get_user_cache_dir());
  if (name == "Config") return present(g_get_user_config_dir());
  // Both names lead to one folder, while AppData and AppLocalData are separate fields.
  if (name == "Data" || name == "LocalData") return present(g_get_user_data_dir());
  if (name == "Home") return present(g_get_home_dir());
  if (name == "Temp") return present(g_get_tmp_dir());
  if (name == "Runtime") return present(g_get_user_runtime_dir());
  if (name == "Desktop") return present(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP));
  if (name == "Document") return present(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS));
  if (name == "Download") return present(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD));
  if (name == "Audio") return present(g_get_user_special_dir(G_USER_DIRECTORY_MUSIC));
  if (name == "Picture") return present(g_get_user_special_dir(G_USER_DIRECTORY_PICTURES));
  if (name == "Public") return present(g_get_user_special_dir(G_USER_DIRECTORY_PUBLIC_SHARE));
  if (name == "Template") return present(g_get_user_special_dir(G_USER_DIRECTORY_TEMPLATES));
  if (name == "Video") return present(g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS));
  return std::nullopt;
}

}  // namespace shell::fs
