/*
 * Assembles what the shell starts from, using values compiled into the program. build_app_context
 * fills the configuration, with main_window_config supplying its one window, and checks the
 * version before it adds grants, package details, assets and icon. A failure comes back as an
 * empty optional with the reason in error.
 */
#include "context/app_context.h"

#include "context/grant_table.h"
#include "context/window_icon.h"
#include "server_profile.h"

// Declared outside the namespace because the function lives at global scope; inside, this would
// name a different one.
const shell::AssetTable& halvoren_embedded_assets();

namespace halvoren {

shell::WindowConfig main_window_config() {
  shell::WindowConfig window;
  window.label = "main";
  window.create = true;
  window.url = "index.html";
  window.title = kProductName;
  window.width = 1000;
  window.height = 700;
  window.min_width = 400;
  window.min_height = 500;
  window.visible = false;  // the setup step shows it unless started for the tray
  window.drag_drop_enabled = true;
  window.zoom_hotkeys_enabled = false;
  return window;
}

std::optional<shell::Context> build_app_context(std::string& error) {
  shell::Context context;
  shell::AppConfig& config = context.config;
  config.product_name = kProductName;
  config.version = kVersion;
  config.identifier = kIdentifier;
  config.windows = {main_window_config()};
  config.content_security_policy = std::nullopt;
  config.asset_protocol_enabled = true;
  config.asset_protocol_scope = {"**"};
  config.frontend_dist = "../dist";
  config.dev_url = "http://localhost:1420/";
  config.plugins = {
      {"deep-link", {{"desktop", {{"schemes", {"halvoren", kIdentifier}}}}}},
      {"updater",
       {{"active", true},
        {"endpoints", {std::string(profile::kUpdateEndpoint)}},
        {"pubkey", std::string(profile::kUpdaterPubkey)}}},
  };

  if (!shell::SemanticVersion::parse(config.version)) {
    error = "the built-in version " + config.version + " is not a semantic version";
    return std::nullopt;
  }

  context.grants = halvoren_grant_table();
  context.package = {kProductName, kVersion, "A desktop messenger", "halvoren-app-desktop"};
  // Only the address is kept, so the table must outlive the context and the application built from
  // it.
  context.assets = &halvoren_embedded_assets();
  context.default_icon_rgba = default_window_icon();
  return context;
}

}  // namespace halvoren
