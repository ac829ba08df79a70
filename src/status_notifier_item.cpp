/*
 * Puts the program's icon into the desktop's tray by exporting an object on D-Bus and announcing
 * it to the status notifier watcher. create() exports the object, asks for a bus name and looks
 * out for the watcher; the answers arrive later as callbacks, which set flags in the item and meet
 * in register_with_watcher(). The tray then reads the properties, and set_icon() swaps the picture
 * and signals the change. The name and watcher callbacks carry the raw item pointer, so the
 * destructor gives those registrations back before the item goes.
 */
#include "src/status_notifier_item.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "src/dbus_export.h"

namespace halvoren {
namespace {

// Must equal the interface name inside kIntrospection: interface_info() looks the parsed XML up by
// it and yields null on a mismatch.
constexpr const char* kInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <method name="ContextMenu">
      <arg type="i" name="x" direction="in"/>
      <arg type="i" name="y" direction="in"/>
    </method>
    <method name="Activate">
      <arg type="i" name="x" direction="in"/>
      <arg type="i" name="y" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg type="i" name="x" direction="in"/>
      <arg type="i" name="y" direction="in"/>
    </method>
    <method name="Scroll">
      <arg type="i" name="delta" direction="in"/>
      <arg type="s" name="orientation" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus">
      <arg type="s" name="status"/>
    </signal>
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
  </interface>
</node>
)xml";

GDBusInterfaceInfo* interface_info() {
  // Parsed once; read-only afterwards.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // The result belongs to node, which is why node is kept for the whole process and not freed.
  return node ? g_dbus_node_info_lookup_interface(node, kInterface) : nullptr;
}

GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// Wraps one square image as an array with a single (width, height, bytes) entry. argb has to hold
// kTrayIconSize by kTrayIconSize pixels of four bytes each; the variant copies them, so the vector
// may change afterwards.
GVariant* pixmaps(const std::vector<std::uint8_t>& argb) {
  GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  GVariant* one = g_variant_new("(ii@ay)", kTrayIconSize, kTrayIconSize, data);
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &one, 1);
}

}  // namespace

// Moves the fourth byte of each pixel, its alpha, to the front: 10, 20, 30, 255 becomes 255, 10,
// 20, 30. The length must be a multiple of four, as the loop reads and writes whole pixels.
std::vector<std::uint8_t> StatusNotifierItem::argb_pixmap(const TrayImage& icon) {
  std::vector<std::uint8_t> argb(icon.size());
  for (std::size_t i = 0; i < icon.size(); i += 4) {
    argb[i] = icon[i + 3];
    argb[i + 1] = icon[i];
    argb[i + 2] = icon[i + 1];
    argb[i + 3] = icon[i + 2];
  }
  return argb;
}

// The object is exported first, so that it can already answer when the watcher hears of it. Only a
// failed export makes this return null with error for the caller; a refused name or an absent
// watcher is dealt with in the callbacks.
std::unique_ptr<StatusNotifierItem> StatusNotifierItem::create(GDBusConnection* connection, StatusNotifierItemInfo info,
                                                               const TrayImage& icon, std::string& error) {
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem(connection, std::move(info), icon));
  static const GDBusInterfaceVTable vtable = {on_method_call, on_get_property, nullptr, {}};
  item->registration_ = export_object(connection, kPath, interface_info(), vtable, item.get(), "tray icon", error);
  if (item->registration_ == 0) return nullptr;
  StatusNotifierItem* raw = item.get();
  // Without queueing, a name that is already taken is refused at once, and on_name_lost() brings
  // the first answer instead of on_name_acquired().
  raw->name_owner_ =
      g_bus_own_name_on_connection(connection, raw->bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                   on_name_acquired, on_name_lost, raw, nullptr);
  raw->watcher_ = g_bus_watch_name_on_connection(connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 on_watcher_appeared, on_watcher_vanished, raw, nullptr);
  return item;
}

// The name contains the process id to keep programs apart: process 4242 asks for
// org.kde.StatusNotifierItem-4242-1.
StatusNotifierItem::StatusNotifierItem(GDBusConnection* connection, StatusNotifierItemInfo info, const TrayImage& icon)
    : connection_(shell::retain(connection)),
      cancellable_(shell::adopt(g_cancellable_new())),
      info_(std::move(info)),
      bus_name_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1"),
      pixmap_(argb_pixmap(icon)) {}

StatusNotifierItem::~StatusNotifierItem() {
  // Ends a registration call still in flight. Its callback runs even so, possibly after the item
  // is gone, and therefore gets no item pointer.
  g_cancellable_cancel(cancellable_.get());
  if (watcher_ != 0) g_bus_unwatch_name(watcher_);
  if (name_owner_ != 0) g_bus_unown_name(name_owner_);
  if (registration_ != 0) g_dbus_connection_unregister_object(connection_.get(), registration_);
}

void StatusNotifierItem::set_icon(const TrayImage& icon) {
  // Replaced before the signal goes out: NewIcon carries no image, so a tray answers it by reading
  // IconPixmap again and must find the new bytes.
  pixmap_ = argb_pixmap(icon);
  // A tray that misses the signal keeps the old image; nothing else breaks.
  g_dbus_connection_emit_signal(connection_.get(), nullptr, kPath, kInterface, "NewIcon", nullptr, nullptr);
}

// Builds a new value on each read, so a tray sees the current pixmap_. Null means an unknown name,
// which on_get_property() turns into a D-Bus error.
GVariant* StatusNotifierItem::property(const std::string& name) const {
  if (name == "Category") return g_variant_new_string("Communications");
  if (name == "Id") return g_variant_new_string(info_.id.c_str());
  if (name == "Title") return g_variant_new_string(info_.title.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconPixmap") return pixmaps(pixmap_);
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return no_pixmaps();
  if (name == "IconThemePath" || name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" ||
      name == "AttentionMovieName")
    return g_variant_new_string("");
  // The @ in the format takes the finished array from no_pixmaps() as it is; the title is the
  // third field.
  if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), info_.title.c_str(), "");
  // The menu opens on a left click too; the icon has no action of its own.
  if (name == "ItemIsMenu") return g_variant_new_boolean(TRUE);
  // menu_path must be a valid D-Bus object path, or GLib refuses to make the value.
  if (name == "Menu") return g_variant_new_object_path(info_.menu_path.c_str());
  return nullptr;
}

void StatusNotifierItem::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                        GVariant*, GDBusMethodInvocation* invocation, gpointer) {
  // Clicks on the icon itself do nothing: the tray shows the menu
  // (ItemIsMenu), and the menu carries every action.
  const std::string name = method;
  // Each call has to be answered exactly once, even when nothing is done, because the caller may
  // be waiting for the reply. A method added to kIntrospection but not to this list ends in the
  // error below.
  if (name == "ContextMenu" || name == "Activate" || name == "SecondaryActivate" || name == "Scroll") {
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                        "the tray icon has no method %s", method);
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                              const gchar* property, GError** error, gpointer self) {
  GVariant* value = static_cast<StatusNotifierItem*>(self)->property(property);
  // GDBus requires an error to be set whenever a getter returns null.
  if (!value)
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "the tray icon has no property %s", property);
  return value;
}

void StatusNotifierItem::on_name_acquired(GDBusConnection*, const gchar*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  item->name_settled_ = true;
  item->name_owned_ = true;
  item->register_with_watcher();
}

void StatusNotifierItem::on_name_lost(GDBusConnection*, const gchar*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  // Read before the flag is overwritten. A name lost later on only clears name_owned_, so the next
  // registration falls back to the unique name.
  const bool first_answer = !item->name_settled_;
  item->name_settled_ = true;
  item->name_owned_ = false;
  // Refused at the start: the watcher can still find the item under the
  // connection's own unique name.
  if (first_answer) item->register_with_watcher();
}

// Called for a watcher that is already running and again for one that starts later, so a restarted
// tray gets the icon anew.
void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  item->watcher_present_ = true;
  item->register_with_watcher();
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self) {
  static_cast<StatusNotifierItem*>(self)->watcher_present_ = false;
}

// Both the watcher's presence and the answer about the name are needed, and they come in either
// order; whichever arrives last gets past this check. If the watcher appears first, that call
// returns here, and on_name_acquired() then sends the registration with bus_name_. Had the name
// been refused, on_name_lost() would send the unique name, such as :1.42.
void StatusNotifierItem::register_with_watcher() {
  if (!watcher_present_ || !name_settled_) return;
  const char* service = name_owned_ ? bus_name_.c_str() : g_dbus_connection_get_unique_name(connection_.get());
  // A connection that is not to a message bus has no unique name, so there is nothing to register.
  if (!service) return;
  g_dbus_connection_call(connection_.get(), kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", service), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                         on_registered, nullptr);
}

void StatusNotifierItem::on_registered(GObject* source, GAsyncResult* result, gpointer) {
  shell::GErrorPtr error;
  shell::GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  // Cancellation comes from the destructor and is an ordinary end, so it is not logged.
  if (reply || g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  // The icon stays exported; a tray that appears later gets it then.
  std::fprintf(stderr, "tray: the status notifier watcher did not take the icon: %s\n", error.message().c_str());
}

}  // namespace halvoren
