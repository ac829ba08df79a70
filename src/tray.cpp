#include "src/tray.h"

#include <utility>

#include "src/tray_images.h"

namespace halvoren {
namespace {

constexpr const char* kMenuPath = "/MenuBar";

}  // namespace

std::unique_ptr<TrayHandle> TrayHandle::create(TrayOptions options, std::string& error) {
  std::unique_ptr<TrayHandle> tray(new TrayHandle());
  shell::GErrorPtr failure;
  tray->connection_ = shell::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, failure.out()));
  if (!tray->connection_) {
    error = "cannot reach the session bus for the tray icon: " + failure.message();
    return nullptr;
  }
  tray->menu_ = DBusMenu::export_menu(tray->connection_.get(), kMenuPath, std::move(options.menu),
                                      std::move(options.on_menu_event), error);
  if (!tray->menu_) return nullptr;
  tray->item_ = StatusNotifierItem::create(
      tray->connection_.get(), StatusNotifierItemInfo{std::move(options.id), std::move(options.tooltip), kMenuPath},
      tray_icon_normal(), error);
  if (!tray->item_) return nullptr;
  return tray;
}

void TrayHandle::set_badge(bool on) { item_->set_icon(on ? tray_icon_badge() : tray_icon_normal()); }

}  // namespace halvoren
