// The application configuration the shell is built from. Constant for the
// whole run; the program's context builds one at start-up.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace shell {

struct WindowConfig {
  std::string label;
  bool create = true;
  std::string url = "index.html";
  std::string title;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<double> x, y;
  bool center = false;
  bool visible = true;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, shadow = true;
  bool focus = true, focusable = true;
  bool fullscreen = false, maximized = false, transparent = false;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool content_protected = false, skip_taskbar = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false, javascript_disabled = false;
  std::optional<std::string> theme;  // unset: follow the desktop
};

struct SemanticVersion {
  unsigned major = 0, minor = 0, patch = 0;
  std::string pre, build;

  static std::optional<SemanticVersion> parse(const std::string& text);
  std::string to_string() const;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;

  // Security
  std::optional<std::string> content_security_policy;  // none: no header
  bool asset_protocol_enabled = true;
  std::vector<std::string> asset_protocol_scope;

  // Build settings
  std::string frontend_dist = "../dist";
  std::string dev_url;

  // Per-extension configuration, keyed by extension name ("deep-link", "updater").
  nlohmann::json plugins = nlohmann::json::object();
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::string description;
  std::string crate_name;
};

}  // namespace shell
