// What the command router needs from other parts of the program: the tray,
// the restart and the loopback sign-in listener. Each hook is optional; a
// command whose hook is not installed answers an error naming the command
// (set_tray_badge and oauth_listener_stop answer null instead: without a tray
// there is no badge to change, without a listener nothing to stop).
//
// Hooks run on the main loop, synchronously, and get the caller's context
// (ctx.app is the application; ctx.window the calling window, if any).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "shell/command.h"
#include "src/oauth_done_page.h"

namespace halvoren {

// The listener's port, or the reason it could not start.
using ListenerStart = std::variant<std::uint16_t, std::string>;

struct NativeServices {
  // Shows (true) or removes (false) the unread dot on the tray icon.
  std::function<void(const shell::CallContext&, bool on)> set_tray_badge;
  // Sets the texts of the tray menu's two items; an error text on failure.
  std::function<std::optional<std::string>(const shell::CallContext&, const std::string& show, const std::string& quit)>
      set_tray_labels;
  // Restarts the program with its window shown; does not return.
  std::function<void(const shell::CallContext&)> relaunch_visible;
  std::function<ListenerStart(const shell::CallContext&, const OAuthDonePage& page)> oauth_listener_start;
  std::function<void(const shell::CallContext&)> oauth_listener_stop;
};

}  // namespace halvoren
