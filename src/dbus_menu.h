// The tray menu as a com.canonical.dbusmenu object, the menu protocol that
// StatusNotifierItem hosts read. The root has id 0; the items follow in
// menu order with ids 1, 2, ... Text changes are announced with
// ItemsPropertiesUpdated; a "clicked" event calls back with the item's own
// id ("show", "quit").
//
// Lives on the main loop: method calls arrive on the thread-default main
// context of the thread that exported it.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/gobject_ptr.h"
#include "src/tray_menu.h"

namespace halvoren {

class DBusMenu {
 public:
  using Clicked = std::function<void(const std::string& item_id)>;

  // Exports `menu` at `path` on `connection`. Answers nullptr with `error`
  // set when the object cannot be registered.
  static std::unique_ptr<DBusMenu> export_menu(GDBusConnection* connection, const std::string& path, TrayMenu menu,
                                               Clicked clicked, std::string& error);
  DBusMenu(const DBusMenu&) = delete;
  DBusMenu& operator=(const DBusMenu&) = delete;
  ~DBusMenu();

  const std::string& path() const { return path_; }

  // How a text shows in the menu: dbusmenu reads "_" as the mark of an
  // access key, so a literal underscore is doubled.
  static std::string label_for(const std::string& text);

 private:
  DBusMenu(GDBusConnection* connection, std::string path, TrayMenu menu, Clicked clicked);

  static void on_method_call(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                                   const gchar* property, GError** error, gpointer self);

  void call(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);
  bool known(int id) const { return id >= 0 && id <= static_cast<int>(menu_.size()); }
  GVariant* properties(int id, GVariant* names) const;
  GVariant* layout(int id, int depth, GVariant* names) const;
  void announce(const TrayMenuItem& item);

  shell::GObjectPtr<GDBusConnection> connection_;
  std::string path_;
  TrayMenu menu_;
  Clicked clicked_;
  guint registration_ = 0;
  guint revision_ = 1;
};

}  // namespace halvoren
