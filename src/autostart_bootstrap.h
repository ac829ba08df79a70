// Start-at-login on first run. Two marker files in the application data
// directory (content "1"; only their existence counts):
//   .autostart_initialized  autostart was switched on once, at the first run;
//   .autostart_hidden_arg   the login entry was rewritten once to carry the
//                           current launch argument ("--hidden").
// So a fresh profile starts at login, a user who later switches it off is
// never switched back on, and an older entry that is still enabled is
// rewritten once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvoren {

inline constexpr const char* kAutostartInitializedMarker = ".autostart_initialized";
inline constexpr const char* kAutostartHiddenArgMarker = ".autostart_hidden_arg";

// What the bootstrap needs of the login autostart.
struct AutostartSwitch {
  // Writes the login entry; an error text on failure.
  std::function<std::optional<std::string>()> enable;
  // Whether the entry is on; nullopt with `error` set when that cannot be told.
  std::function<std::optional<bool>(std::string& error)> is_enabled;
};

// Runs the bootstrap in `data_dir`. Nothing here stops the program: every
// failure is skipped over and returned, one text each, for the log.
// Blocking file work: call it off the main loop.
std::vector<std::string> autostart_bootstrap(const std::string& data_dir, const AutostartSwitch& autostart);

}  // namespace halvoren
