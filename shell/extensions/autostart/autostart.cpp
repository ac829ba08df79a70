/*
 * Turns start at login on and off by writing, removing and reading one desktop entry in the user's
 * autostart folder. initialize() works out the entry's path and must run before any of the
 * commands, which all use it. The page commands wrap enable(), disable() and is_enabled(), run
 * them in the background because they touch the disk, and turn their results into an Answer.
 */
#include "shell/extensions/autostart/autostart.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

#include "shell/application.h"
#include "shell/gobject_ptr.h"
#include "shell/main_thread.h"

namespace shell {
namespace {

// Quoting for the Exec key of desktop entries.
std::string desktop_quote(const std::string& arg) {
  // An empty argument counts as not plain, since without quotes it would vanish from the command
  // line.
  bool plain = !arg.empty();
  for (char c : arg)
    if (!g_ascii_isalnum(c) && !std::strchr("-_./=:+,@", c)) plain = false;
  if (plain) return arg;
  std::string out = "\"";
  for (char c : arg) {
    // These four characters keep a special meaning inside double quotes, so each gets a backslash:
    // a$b becomes "a\$b", while /opt/my app only needs the quotes.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

void AutostartExtension::initialize(Application& app) {
  product_name_ = app.config().product_name;
  entry_path_ = std::string(g_get_user_config_dir()) + "/autostart/" + app.config().identifier + ".desktop";
}

std::string AutostartExtension::exec_line(const std::string& program) const {
  std::string line = desktop_quote(program);
  for (const auto& arg : launch_args_) line += " " + desktop_quote(arg);
  return line;
}

std::optional<std::string> AutostartExtension::enable() const {
  // The link leads to the running binary itself, so the entry does not depend on PATH or the
  // working directory.
  GCharPtr exe(g_file_read_link("/proc/self/exe", nullptr));
  if (!exe) return "cannot find the program's own path";
  GCharPtr dir(g_path_get_dirname(entry_path_.c_str()));
  // Succeeds too when the folder already exists; 0700 applies only to folders created here.
  if (g_mkdir_with_parents(dir.get(), 0700) != 0) return std::string("cannot create ") + dir.get();
  const GKeyFilePtr entry(g_key_file_new());
  g_key_file_set_string(entry.get(), "Desktop Entry", "Type", "Application");
  g_key_file_set_string(entry.get(), "Desktop Entry", "Version", "1.0");
  g_key_file_set_string(entry.get(), "Desktop Entry", "Name", product_name_.c_str());
  g_key_file_set_string(entry.get(), "Desktop Entry", "Comment", (product_name_ + " start-up").c_str());
  g_key_file_set_string(entry.get(), "Desktop Entry", "Exec", exec_line(exe.get()).c_str());
  g_key_file_set_boolean(entry.get(), "Desktop Entry", "Terminal", FALSE);
  g_key_file_set_boolean(entry.get(), "Desktop Entry", "X-GNOME-Autostart-enabled", TRUE);
  GErrorPtr error;
  // The entry is built from an empty key file and replaces the old one whole, so a Hidden key left
  // there is gone and is_enabled() answers true afterwards.
  if (!g_key_file_save_to_file(entry.get(), entry_path_.c_str(), error.out()))
    return "cannot write " + entry_path_ + ": " + error.message();
  return std::nullopt;
}

std::optional<std::string> AutostartExtension::disable() const {
  // A file that is already gone counts as success, so disabling twice is no error.
  if (g_remove(entry_path_.c_str()) != 0 && errno != ENOENT)
    return "cannot remove " + entry_path_ + ": " + std::strerror(errno);
  return std::nullopt;
}

// A missing entry is a plain false; nullopt with `error` filled means the file exists but could
// not be loaded. An entry with neither key counts as enabled. Hidden=true settles it as disabled,
// and the second key is read only while the entry still counts as enabled, so it can switch the
// entry off but never back on.
std::optional<bool> AutostartExtension::is_enabled(std::string& error) const {
  if (!g_file_test(entry_path_.c_str(), G_FILE_TEST_EXISTS)) return false;
  const GKeyFilePtr entry(g_key_file_new());
  GErrorPtr failure;
  const bool loaded = g_key_file_load_from_file(entry.get(), entry_path_.c_str(), G_KEY_FILE_NONE, failure.out());
  bool enabled = loaded;
  if (loaded && g_key_file_has_key(entry.get(), "Desktop Entry", "Hidden", nullptr))
    enabled = !g_key_file_get_boolean(entry.get(), "Desktop Entry", "Hidden", nullptr);
  if (loaded && enabled && g_key_file_has_key(entry.get(), "Desktop Entry", "X-GNOME-Autostart-enabled", nullptr))
    enabled = g_key_file_get_boolean(entry.get(), "Desktop Entry", "X-GNOME-Autostart-enabled", nullptr);
  if (!loaded) {
    error = "cannot read " + entry_path_ + ": " + failure.message();
    return std::nullopt;
  }
  return enabled;
}

void AutostartExtension::register_commands(CommandRegistry& registry) {
  registry.add("autostart", "enable", [this](const CallContext&, const json&, Reply reply) {
    answer_in_background(std::move(reply), [this] {
      auto error = enable();
      return error ? Answer::failure(*error) : Answer::success();
    });
  });
  registry.add("autostart", "disable", [this](const CallContext&, const json&, Reply reply) {
    answer_in_background(std::move(reply), [this] {
      auto error = disable();
      return error ? Answer::failure(*error) : Answer::success();
    });
  });
  registry.add("autostart", "is_enabled", [this](const CallContext&, const json&, Reply reply) {
    answer_in_background(std::move(reply), [this] {
      std::string error;
      auto enabled = is_enabled(error);
      // A disabled entry is a successful answer of false; only nullopt becomes a failure.
      return enabled ? Answer::success(*enabled) : Answer::failure(error);
    });
  });
}

}  // namespace shell
