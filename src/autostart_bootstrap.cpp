/*
 * Switches autostart on at the first run and refreshes an enabled entry once, each step guarded by
 * its own marker file. Failures are collected and the work goes on. On a fresh profile both steps
 * run, so enable() may be called twice.
 */
#include "src/autostart_bootstrap.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

#include "shell/gobject_ptr.h"

namespace halvoren {
namespace {

// A marker whose metadata cannot be read counts as missing.
bool exists(const std::string& path) {
  GStatBuf info;
  return g_stat(path.c_str(), &info) == 0;
}

std::optional<std::string> write_marker(const std::string& path) {
  shell::GErrorPtr error;
  if (!g_file_set_contents(path.c_str(), "1", 1, error.out())) return "cannot write " + path + ": " + error.message();
  return std::nullopt;
}

}  // namespace

std::vector<std::string> autostart_bootstrap(const std::string& data_dir, const AutostartSwitch& autostart) {
  std::vector<std::string> failures;
  const auto note = [&failures](std::optional<std::string> failure) {
    if (failure) failures.push_back(std::move(*failure));
  };

  const std::string initialized = data_dir + "/" + kAutostartInitializedMarker;
  if (!exists(initialized)) {
    if (g_mkdir_with_parents(data_dir.c_str(), 0700) != 0)
      note("cannot create " + data_dir + ": " + std::strerror(errno));
    // The marker is written before enable() and whatever its outcome: a failed enable() is not
    // retried at the next start, while a failed marker write makes this step run again.
    note(write_marker(initialized));
    note(autostart.enable());
  }

  const std::string hidden_arg = data_dir + "/" + kAutostartHiddenArgMarker;
  if (!exists(hidden_arg)) {
    // Written even when autostart is off or the query fails, so the rewrite is attempted just
    // once.
    note(write_marker(hidden_arg));
    std::string error;
    const std::optional<bool> enabled = autostart.is_enabled(error);
    // Only a definite yes rewrites the entry; a failed query counts as no.
    if (!enabled) note("cannot tell whether autostart is on: " + error);
    if (enabled.value_or(false)) note(autostart.enable());
  }
  return failures;
}

}  // namespace halvoren
