// The tray's shared values for the run: written once by the setup step,
// then read by the tray commands and the main window's focus handler, all
// on the main loop.
#pragma once

#include <memory>
#include <optional>

#include "src/tray.h"
#include "src/tray_menu.h"

namespace halvoren {

struct TrayState {
  std::optional<TrayMenuItems> menu_items;
  std::unique_ptr<TrayHandle> tray;
};

// With no tray there is no badge: nothing happens.
inline void set_tray_badge(TrayState& state, bool on) {
  if (state.tray) state.tray->set_badge(on);
}

}  // namespace halvoren
