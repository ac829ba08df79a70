/*
 * Turns the uri-list text of a drag into local paths, and an absolute path into a file URI,
 * leaving the escapes to GLib and adding line splitting and a host check.
 */
#include "shell/extensions/drag/uri_list.h"

#include <glib.h>

#include "shell/gobject_ptr.h"

namespace shell::drag {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && g_ascii_isspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
  return text;
}

bool this_machine(const char* host) {
  return !host || !*host || g_ascii_strcasecmp(host, "localhost") == 0 ||
         g_ascii_strcasecmp(host, g_get_host_name()) == 0;
}

}  // namespace

std::vector<std::string> paths_from_uri_list(std::string_view list) {
  std::vector<std::string> paths;
  while (!list.empty()) {
    const size_t end = list.find('\n');
    // On the last line end is npos, which substr takes as the whole rest; trimming also drops the
    // "\r" of CRLF line ends.
    std::string_view line = trimmed(list.substr(0, end));
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    const std::string uri(line);
    gchar* host = nullptr;
    // Also refuses other schemes and escapes that would hide a "/" or a NUL.
    GCharPtr path(g_filename_from_uri(uri.c_str(), &host, nullptr));
    // GLib allocates the host separately from the path, so it needs an owner of its own.
    GCharPtr owned_host(host);
    if (path && this_machine(host)) paths.emplace_back(path.get());
  }
  return paths;
}

std::optional<std::string> uri_for_path(const std::string& path) {
  if (!g_path_is_absolute(path.c_str())) return std::nullopt;
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return std::nullopt;
  return std::string(uri.get());
}

}  // namespace shell::drag
