// The program's tray icon: the speech-bubble icon with its tooltip and the
// two-item menu, exported over the session bus (StatusNotifierItem with a
// dbusmenu menu). The unread badge swaps the icon for the one with a dot.
//
// Create, use and destroy on the main loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/gobject_ptr.h"
#include "src/dbus_menu.h"
#include "src/status_notifier_item.h"
#include "src/tray_menu.h"

namespace halvoren {

struct TrayOptions {
  std::string id;       // the application identifier
  std::string tooltip;  // also the item's title
  TrayMenu menu;
  // Called with the item id ("show", "quit") when a menu entry is chosen.
  std::function<void(const std::string& item_id)> on_menu_event;
};

class TrayHandle {
 public:
  // Answers nullptr with `error` set when there is no session bus or the
  // icon or its menu cannot be exported. A desktop without a tray is not
  // an error: the icon waits for one.
  static std::unique_ptr<TrayHandle> create(TrayOptions options, std::string& error);

  // Shows (on) or removes (off) the unread dot.
  void set_badge(bool on);

 private:
  TrayHandle() = default;

  shell::GObjectPtr<GDBusConnection> connection_;
  std::unique_ptr<DBusMenu> menu_;
  std::unique_ptr<StatusNotifierItem> item_;  // after menu_: goes first
};

}  // namespace halvoren
