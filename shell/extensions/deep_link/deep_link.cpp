/*
 * Picks deep links out of command-line arguments, remembers the latest ones and makes the program
 * the desktop's handler for its schemes. Initialization reads the schemes from the plugin config
 * and filters the start arguments into the current links; a later delivery replaces those links
 * and emits an event, while get_current lets a page ask for them at any time. Initialization has
 * to run before schemes are registered, because an empty scheme list makes registration do nothing
 * and still count as success.
 */
#include "shell/extensions/deep_link/deep_link.h"

#include <gio/gdesktopappinfo.h>
#include <glib.h>
#include <glib/gstdio.h>

#include "shell/application.h"
#include "shell/gobject_ptr.h"

namespace shell {
namespace {

// Follows the URL syntax for schemes and answers in lowercase: "Foo:bar" gives "foo". ":x" has an
// empty scheme, "1a:b" does not start with a letter and "/tmp/a:b" has slashes before the colon,
// so none of these count as links.
std::optional<std::string> scheme_of(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  std::string scheme = text.substr(0, colon);
  for (char c : scheme)
    if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  if (!g_ascii_isalpha(scheme[0])) return std::nullopt;
  // The result is built before the temporary GCharPtr frees its buffer at the end of the
  // statement.
  return GCharPtr(g_ascii_strdown(scheme.c_str(), -1)).get();
}

// Quotes a path for the Exec key, where these four characters need a backslash inside double
// quotes: /opt/a$b becomes "/opt/a\$b". The key file's own escaping is applied later by
// g_key_file_set_string.
std::string desktop_quote(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::vector<std::string> DeepLinkExtension::links_in(const std::vector<std::string>& args,
                                                     const std::vector<std::string>& schemes) {
  std::vector<std::string> links;
  // Counting starts at 1 because the first argument is the program itself.
  for (size_t i = 1; i < args.size(); ++i) {
    auto scheme = scheme_of(args[i]);
    if (!scheme) continue;
    for (const auto& wanted : schemes)
      if (*scheme == GCharPtr(g_ascii_strdown(wanted.c_str(), -1)).get()) {
        links.push_back(args[i]);
        // Stopping at the first match keeps a link from being added twice when the config lists a
        // scheme twice.
        break;
      }
  }
  return links;
}

void DeepLinkExtension::initialize(Application& app) {
  const auto& config = app.config().plugins;
  if (config.contains("deep-link")) {
    // A missing "desktop" or "schemes" entry falls back to an empty value, so the loop then adds
    // nothing.
    const auto& list =
        config["deep-link"].value("desktop", nlohmann::json::object()).value("schemes", nlohmann::json::array());
    for (const auto& scheme : list)
      if (scheme.is_string()) schemes_.push_back(scheme.get<std::string>());
  }
  // Must follow the loop above, since the filter compares against the schemes just collected.
  current_ = links_in(app.args(), schemes_);
}

void DeepLinkExtension::register_commands(CommandRegistry& registry) {
  // The handler captures this, so the extension must live as long as the registry may call it. No
  // links are answered as null, not as an empty list.
  registry.add("deep-link", "get_current", [this](const CallContext&, const json&, Reply reply) {
    if (current_.empty()) return reply.ok(nullptr);
    reply.ok(current_);
  });
}

void DeepLinkExtension::deliver(Application& app, const std::vector<std::string>& links) {
  if (links.empty()) return;
  // Stored before the event goes out, so that a page asking get_current in response already gets
  // the new links. An empty delivery returned above and leaves the earlier ones in place.
  current_ = links;
  app.emit("deep-link://new-url", links);
}

std::optional<std::string> DeepLinkExtension::register_schemes(const Application& app) const {
  if (schemes_.empty()) return std::nullopt;
  // On Linux this link leads to the running executable whatever name or relative path it was
  // started by.
  GCharPtr exe(g_file_read_link("/proc/self/exe", nullptr));
  if (!exe) return "cannot find the program's own path";
  const std::string dir = std::string(g_get_user_data_dir()) + "/applications";
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return "cannot create " + dir;
  const std::string id = app.config().identifier + "-url-handler.desktop";
  const std::string file = dir + "/" + id;

  std::string mime;
  // Each type ends with a semicolon, as key file lists do: schemes a and b give
  // "x-scheme-handler/a;x-scheme-handler/b;".
  for (const auto& scheme : schemes_) mime += "x-scheme-handler/" + scheme + ";";
  const GKeyFilePtr entry(g_key_file_new());
  g_key_file_set_string(entry.get(), "Desktop Entry", "Type", "Application");
  g_key_file_set_string(entry.get(), "Desktop Entry", "Name", app.config().product_name.c_str());
  // "%u" stays outside the quotes, because the desktop replaces it with a single URL only as a
  // field code of its own.
  g_key_file_set_string(entry.get(), "Desktop Entry", "Exec", (desktop_quote(exe.get()) + " %u").c_str());
  g_key_file_set_string(entry.get(), "Desktop Entry", "MimeType", mime.c_str());
  g_key_file_set_boolean(entry.get(), "Desktop Entry", "NoDisplay", TRUE);
  g_key_file_set_boolean(entry.get(), "Desktop Entry", "Terminal", FALSE);
  GErrorPtr error;
  if (!g_key_file_save_to_file(entry.get(), file.c_str(), error.out()))
    return "cannot write " + file + ": " + error.message();

  // The entry is loaded from the file just saved, since the default handler is set through an app
  // info object.
  auto info = adopt(g_desktop_app_info_new_from_filename(file.c_str()));
  if (!info) return "cannot read back " + file;
  // The first failure ends the loop; schemes handled before it stay registered and the file stays
  // on disk.
  for (const auto& scheme : schemes_) {
    const std::string type = "x-scheme-handler/" + scheme;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(info.get()), type.c_str(), error.out()))
      return "cannot register " + scheme + ": " + error.message();
  }
  return std::nullopt;
}

}  // namespace shell
