#include "src/tray_menu.h"

#include <glib.h>

namespace halvoren {

std::optional<std::string> TrayMenuItem::set_text(std::string text) {
  // The menu travels over D-Bus, whose strings are UTF-8 without NULs.
  if (text.find('\0') != std::string::npos)
    return "the text of the tray menu item \"" + id_ + "\" contains a NUL character";
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return "the text of the tray menu item \"" + id_ + "\" is not valid UTF-8";
  text_ = std::move(text);
  if (listener_) listener_(*this);
  return std::nullopt;
}

TrayMenuItems make_tray_menu_items() {
  return {std::make_shared<TrayMenuItem>(kShowItemId, "Open Halvoren"),
          std::make_shared<TrayMenuItem>(kQuitItemId, "Quit")};
}

}  // namespace halvoren
