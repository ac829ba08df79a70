#include "context/grant_table.h"

#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server_profile.h"

namespace halvoren {
namespace {

using shell::json;

struct Family {
  const char* extension;
  std::vector<const char*> commands;
};

// Every extension command a page of this program may call.
const std::vector<Family>& granted_families() {
  static const std::vector<Family> families = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
        "shell_version", "version"}},
      {"autostart", {"disable", "enable", "is_enabled"}},
      {"deep-link", {"get_current"}},
      {"dialog", {"ask", "confirm", "message", "open", "save"}},
      {"drag", {"start_drag"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"fs",
       {"exists", "mkdir", "open", "read", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "remove", "seek", "stat", "write", "write_file"}},
      {"http", {"fetch", "fetch_cancel", "fetch_send", "fetch_read_body", "fetch_cancel_body"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
        "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
        "register_listener", "remove_active", "request_permission", "show"}},
      {"opener", {"open_path", "open_url", "reveal_item_in_dir"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
      {"process", {"exit", "restart"}},
      {"resources", {"close"}},
      {"rtc",
       {"add_ice_candidate", "add_track", "add_transceiver", "audio_outputs", "close", "create", "create_answer",
        "create_offer", "enumerate_devices", "get_stats", "get_transceivers", "get_user_media", "open_video",
        "set_local_description", "set_playback_device", "set_playback_muted", "set_remote_description",
        "set_track_enabled", "stop_track"}},
      {"sql", {"batch", "close", "execute", "load", "select"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview",
       {"create_webview_window", "get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window-state", {"filename", "restore_state", "save_window_state"}},
      {"window",
       {"activity_name",
        "available_monitors",
        "close",
        "current_monitor",
        "cursor_position",
        "destroy",
        "get_all_windows",
        "hide",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "scene_identifier",
        "set_focus",
        "set_title",
        "show",
        "theme",
        "title",
        "unminimize"}},
  };
  return families;
}

// Commands granted by two permissions: a second, identical entry.
constexpr const char* kDoublyGranted[] = {"plugin:fs|exists", "plugin:tray|new", "plugin:window|is_focused"};

// The command scopes of the HTTP fetch commands, by command.
const std::pair<const char*, int> kHttpScopes[] = {
    {"plugin:http|fetch", 2},           {"plugin:http|fetch_cancel", 3},      {"plugin:http|fetch_send", 4},
    {"plugin:http|fetch_read_body", 5}, {"plugin:http|fetch_cancel_body", 6},
};

constexpr int kOpenPathScope = 1;

// Calls and meetings run in the main window alone: its camera, microphone
// and connections are not for the gallery or full-text windows.
constexpr const char* kMainWindowFamilies[] = {"rtc"};

// Granted, but this program brings no handler for them: its tray icon and
// menu are native (the page only sets the badge and the labels through the
// program's own commands), it builds no menus or images from the page, and
// it has no app listeners or window activity and scene names. A call answers
// that the command is not available in this program.
constexpr const char* kUnavailableFamilies[] = {"image", "menu", "tray"};
constexpr const char* kUnavailableCommands[] = {"plugin:app|register_listener", "plugin:app|remove_listener",
                                                "plugin:window|activity_name", "plugin:window|scene_identifier"};

shell::GrantEntry entry(std::optional<int> scope) {
  shell::GrantEntry grant;
  grant.local = true;
  grant.windows = {"main", "gallery-*", "fulltext"};
  grant.scope = scope;
  return grant;
}

json url(std::string pattern) { return json{{"url", std::move(pattern)}}; }
json path(std::string pattern) { return json{{"path", std::move(pattern)}}; }

std::string every_path(std::string_view base) { return std::string(base) + (base.ends_with('/') ? "**" : "/**"); }

// The servers of the build's profile, then the local development servers,
// then every HTTPS and HTTP URL. The catch-alls make the named entries
// redundant; they are kept so the list says which servers the program uses.
shell::ScopeSet http_scope() {
  shell::ScopeSet scope;
  scope.allow = {
      url(every_path(profile::kApiUrl)),
      url("http://127.0.0.1:8080/**"),
      url(every_path(profile::kAuthUrl)),
      url("http://127.0.0.1:9100/**"),
      url(every_path(profile::kStorageUrl)),
      url(every_path(profile::kWebUrl)),
      url(std::string(profile::kObjectStoragePattern)),
      url("https://**"),
      url("http://**"),
  };
  return scope;
}

// The program's own folders, each itself and everything below it. Files of
// the user's elsewhere reach the page only when the user picks them in a
// file dialog or drops them on a window (the shell's chosen paths).
std::vector<json> app_folders() {
  std::vector<json> allow;
  for (const char* folder : {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}) {
    allow.push_back(path(folder));
    allow.push_back(path(every_path(folder)));
  }
  return allow;
}

}  // namespace

shell::GrantTable halvoren_grant_table() {
  shell::GrantTable table;
  for (const Family& family : granted_families())
    for (const char* command : family.commands)
      table.commands["plugin:" + std::string(family.extension) + "|" + command].push_back(entry(std::nullopt));
  for (const Family& family : granted_families())
    for (const char* unavailable : kUnavailableFamilies)
      if (std::string_view(family.extension) == unavailable)
        for (const char* command : family.commands)
          table.unavailable.insert("plugin:" + std::string(family.extension) + "|" + command);
  table.unavailable.insert(std::begin(kUnavailableCommands), std::end(kUnavailableCommands));

  for (const Family& family : granted_families())
    for (const char* main_only : kMainWindowFamilies)
      if (std::string_view(family.extension) == main_only)
        for (const char* command : family.commands)
          for (auto& grant : table.commands.at("plugin:" + std::string(family.extension) + "|" + command))
            grant.windows = {"main"};

  for (const auto& [key, scope] : kHttpScopes) table.commands.at(key).front().scope = scope;
  table.commands.at("plugin:opener|open_path").front().scope = kOpenPathScope;
  for (const char* key : kDoublyGranted) table.commands.at(key).push_back(table.commands.at(key).front());

  table.scopes[kOpenPathScope].allow = {path("$APPCACHE/**")};
  for (const auto& [key, scope] : kHttpScopes) table.scopes[scope] = http_scope();

  table.global_scopes["fs"].allow = app_folders();
  table.global_scopes["opener"].allow = {url("mailto:*"), url("tel:*"), url("http://*"), url("https://*")};
  return table;
}

}  // namespace halvoren
