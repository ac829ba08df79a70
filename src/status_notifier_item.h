// The tray icon as an org.kde.StatusNotifierItem on the session bus: the
// icon the desktop's tray shows, its tooltip and the menu (a dbusmenu
// object) that opens on any click. The item owns the bus name
// "org.kde.StatusNotifierItem-<pid>-1" and announces itself to
// org.kde.StatusNotifierWatcher whenever a watcher appears; without a
// watcher it simply waits (no tray host is not an error).
//
// Lives on the main loop, like DBusMenu.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/gobject_ptr.h"
#include "src/tray_images.h"

namespace halvoren {

struct StatusNotifierItemInfo {
  std::string id;         // a stable name of the program (its application identifier)
  std::string title;      // the item's title and its tooltip text
  std::string menu_path;  // the exported dbusmenu object
};

class StatusNotifierItem {
 public:
  static constexpr const char* kPath = "/StatusNotifierItem";

  // Answers nullptr with `error` set when the item cannot be exported.
  static std::unique_ptr<StatusNotifierItem> create(GDBusConnection* connection, StatusNotifierItemInfo info,
                                                    const TrayImage& icon, std::string& error);
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;
  ~StatusNotifierItem();

  // Replaces the icon and tells the tray (NewIcon).
  void set_icon(const TrayImage& icon);

  // The item's pixmap data: ARGB32 in network byte order, as the protocol
  // carries it.
  static std::vector<std::uint8_t> argb_pixmap(const TrayImage& icon);

 private:
  StatusNotifierItem(GDBusConnection* connection, StatusNotifierItemInfo info, const TrayImage& icon);

  static void on_method_call(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                                   const gchar* property, GError** error, gpointer self);
  static void on_name_acquired(GDBusConnection*, const gchar* name, gpointer self);
  static void on_name_lost(GDBusConnection*, const gchar* name, gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const gchar* name, const gchar* owner, gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const gchar* name, gpointer self);
  static void on_registered(GObject* source, GAsyncResult* result, gpointer);

  GVariant* property(const std::string& name) const;
  void register_with_watcher();

  shell::GObjectPtr<GDBusConnection> connection_;
  shell::GObjectPtr<GCancellable> cancellable_;
  StatusNotifierItemInfo info_;
  std::string bus_name_;
  std::vector<std::uint8_t> pixmap_;
  guint registration_ = 0;
  guint name_owner_ = 0;
  guint watcher_ = 0;
  bool name_settled_ = false;  // acquired or refused
  bool name_owned_ = false;
  bool watcher_present_ = false;
};

}  // namespace halvoren
