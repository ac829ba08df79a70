/*
 * Serves a fixed list of tray items over D-Bus and reports clicks back to the program.
 * `export_menu` registers the object and hooks into each item's text changes; afterwards GDBus
 * enters through `on_method_call` and `on_get_property`, while text changes enter through
 * `announce`. Both directions build labels with `label_for`, so hosts see the same text whether
 * they ask or are told. An item's D-Bus id is its index in `menu_` plus one, and `known` must
 * accept an id before it is used as an index. The destructor removes the hooks and the
 * registration, since both hold a raw pointer to the menu.
 */
#include "src/dbus_menu.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "src/dbus_export.h"

namespace halvoren {
namespace {

constexpr const char* kInterface = "com.canonical.dbusmenu";

// GDBus checks incoming arguments against these signatures before `on_method_call` runs, which is
// why `call` can unpack them without checking types. A changed signature here needs the matching
// format string changed in `call`.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="com.canonical.dbusmenu">
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
  </interface>
</node>
)xml";

// The result belongs to `node`, which is never released, so callers must not free it. If the XML
// does not parse, the result is null and `export_object` turns that into an error.
GDBusInterfaceInfo* interface_info() {
  // Parsed once; read-only afterwards.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node ? g_dbus_node_info_lookup_interface(node, kInterface) : nullptr;
}

bool wanted(GVariant* names, const char* name) {
  if (!names || g_variant_n_children(names) == 0) return true;  // no filter: every property
  GVariantIter iter;
  g_variant_iter_init(&iter, names);
  const gchar* candidate = nullptr;
  // "&s" borrows each string from `names`, so nothing has to be freed, even on the early return.
  while (g_variant_iter_next(&iter, "&s", &candidate))
    if (g_strcmp0(candidate, name) == 0) return true;
  return false;
}

// An empty array has no element to take its type from, so the type is given explicitly. The result
// is floating and is taken over by the message it is put into.
GVariant* no_removals() { return g_variant_new_array(G_VARIANT_TYPE("(ias)"), nullptr, 0); }

void unknown_item(GDBusMethodInvocation* invocation, int id) {
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                        "the tray menu has no item with id %d", id);
}

}  // namespace

// "a_b" becomes "a__b". Going byte by byte is fine for UTF-8, where the byte for "_" does not
// occur inside a longer character.
std::string DBusMenu::label_for(const std::string& text) {
  std::string label;
  label.reserve(text.size());
  for (char c : text) {
    if (c == '_') label += '_';
    label += c;
  }
  return label;
}

std::unique_ptr<DBusMenu> DBusMenu::export_menu(GDBusConnection* connection, const std::string& path, TrayMenu menu,
                                                Clicked clicked, std::string& error) {
  // The object is created before it is registered because its address is the user data GDBus hands
  // back to the callbacks.
  std::unique_ptr<DBusMenu> exported(new DBusMenu(connection, path, std::move(menu), std::move(clicked)));
  // The setter slot is null because the interface declares its properties read-only.
  static const GDBusInterfaceVTable vtable = {on_method_call, on_get_property, nullptr, {}};
  exported->registration_ =
      export_object(connection, path, interface_info(), vtable, exported.get(), "tray menu", error);
  // Returning here destroys the object; its destructor skips unregistering because the id is 0.
  if (exported->registration_ == 0) return nullptr;
  // The callbacks capture a raw pointer, which stays valid because the destructor replaces them
  // with empty ones.
  for (const auto& item : exported->menu_)
    item->on_change([raw = exported.get()](const TrayMenuItem& changed) { raw->announce(changed); });
  return exported;
}

DBusMenu::DBusMenu(GDBusConnection* connection, std::string path, TrayMenu menu, Clicked clicked)
    : connection_(shell::retain(connection)),
      path_(std::move(path)),
      menu_(std::move(menu)),
      clicked_(std::move(clicked)) {}

// Clears the item callbacks and the registration before the members go away, so neither a text
// change nor a method call can reach a destroyed menu.
DBusMenu::~DBusMenu() {
  for (const auto& item : menu_) item->on_change({});
  if (registration_ != 0) g_dbus_connection_unregister_object(connection_.get(), registration_);
}

// Builds the property dictionary of one entry, limited to `names` if that filter is not empty.
// `id` must have passed `known`, as `menu_` is indexed without a check: id 3 reads menu_[2]. The
// result is floating, so the caller must sink it or put it into another variant.
GVariant* DBusMenu::properties(int id, GVariant* names) const {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
  if (id == 0) {
    if (wanted(names, "children-display"))
      g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
  } else {
    const TrayMenuItem& item = *menu_[id - 1];
    if (wanted(names, "label"))
      g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(label_for(item.text()).c_str()));
    if (wanted(names, "enabled")) g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(TRUE));
    if (wanted(names, "visible")) g_variant_builder_add(&props, "{sv}", "visible", g_variant_new_boolean(TRUE));
  }
  return g_variant_builder_end(&props);
}

// Builds the nested (id, properties, children) value by calling itself for each item. With two
// items and depth 1, the root gets two children, each called with depth 0 and an empty child list.
// A depth of -1 means no limit: the items then get -2, which does not matter because they have no
// children.
GVariant* DBusMenu::layout(int id, int depth, GVariant* names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  // Only the root has children; a depth of 0 asks for none.
  if (id == 0 && depth != 0)
    for (int child = 1; child <= static_cast<int>(menu_.size()); ++child)
      g_variant_builder_add(&children, "v", layout(child, depth - 1, names));
  // "@a{sv}" takes the finished dictionary and "av" takes the builder, which is used up here.
  return g_variant_new("(i@a{sv}av)", id, properties(id, names), &children);
}

// Finds the item's id by comparing addresses. Here 0 can stand for "not found", because ids of
// items start at 1.
void DBusMenu::announce(const TrayMenuItem& item) {
  int id = 0;
  for (int i = 0; i < static_cast<int>(menu_.size()); ++i)
    if (menu_[i].get() == &item) id = i + 1;
  if (id == 0) return;
  GVariantBuilder updated;
  g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
  // Only the label is sent: the other item properties are constant. `revision_` is left alone too,
  // since a new text does not change the layout.
  g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(label_for(item.text()).c_str()));
  g_variant_builder_add(&updated, "(ia{sv})", id, &props);
  shell::GErrorPtr error;
  // The null destination broadcasts the signal to whoever listens. A failure is only logged; the
  // item already holds its new text, and a host that asks again gets it.
  if (!g_dbus_connection_emit_signal(connection_.get(), nullptr, path_.c_str(), kInterface, "ItemsPropertiesUpdated",
                                     g_variant_new("(a(ia{sv})@a(ias))", &updated, no_removals()), error.out()))
    std::fprintf(stderr, "tray: cannot announce the new menu text: %s\n", error.message().c_str());
}

// GDBus needs a plain function, so this one turns the user data from `export_menu` back into the
// object.
void DBusMenu::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  static_cast<DBusMenu*>(self)->call(method, parameters, invocation);
}

// Picks the action by method name. Each path must answer `invocation` once, and that answer gives
// up our hold on it, so nothing may use it afterwards.
void DBusMenu::call(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
  if (method == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = -1;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
    // "@as" hands out a reference of its own, which this owner releases on every return path.
    shell::GVariantPtr owned_names(names);
    if (!known(parent)) return unknown_item(invocation, parent);
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(u@(ia{sv}av))", revision_, layout(parent, depth, names)));
    return;
  }
  if (method == "GetGroupProperties") {
    GVariant* ids = nullptr;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids, &names);
    shell::GVariantPtr owned_ids(ids);
    shell::GVariantPtr owned_names(names);
    GVariantBuilder result;
    g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
    // Unknown ids are dropped without an error: with two items, [1, 99] answers item 1 alone. [99]
    // answers an empty list, not every item, because the fallback below tests `ids` and not this
    // vector.
    std::vector<int> wanted_ids;
    for (gsize i = 0; i < g_variant_n_children(ids); ++i) {
      gint32 id = 0;
      g_variant_get_child(ids, i, "i", &id);
      if (known(id)) wanted_ids.push_back(id);
    }
    // No ids at all: every item.
    if (g_variant_n_children(ids) == 0)
      for (int id = 0; id <= static_cast<int>(menu_.size()); ++id) wanted_ids.push_back(id);
    for (int id : wanted_ids) g_variant_builder_add(&result, "(i@a{sv})", id, properties(id, names));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &result));
    return;
  }
  if (method == "GetProperty") {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    if (!known(id)) return unknown_item(invocation, id);
    // Builds all properties without a filter and looks up the one asked for. `properties` returns
    // a floating value, so the reference is sunk before the pointer owns it.
    shell::GVariantPtr props(g_variant_ref_sink(properties(id, nullptr)));
    const shell::GVariantPtr value(g_variant_lookup_value(props.get(), name, nullptr));
    if (!value) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "the tray menu item %d has no property %s", id, name);
      return;
    }
    // "v" takes a reference of its own: `value` is not floating.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value.get()));
    return;
  }
  if (method == "Event") {
    gint32 id = 0;
    const gchar* event = nullptr;
    // The two nulls skip the event data and the timestamp, which are not used.
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    if (!known(id)) return unknown_item(invocation, id);
    // Worked out before the answer because `event` points into `parameters`, which may be released
    // together with the invocation. The root is excluded, as id 0 would index menu_[-1]. Other
    // events are acknowledged and otherwise ignored.
    const bool clicked = id > 0 && g_strcmp0(event, "clicked") == 0;
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // Answered first: "quit" ends the program.
    if (clicked && clicked_) clicked_(menu_[id - 1]->id());
    return;
  }
  if (method == "EventGroup") {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    const shell::GVariantIterPtr owned_events(events);
    // Clicks are collected as copied item ids and run after the answer, for the same reasons as in
    // "Event". With two items, clicks on 1 and 9 answer the error list [9] and then run the
    // callback for item 1.
    std::vector<std::string> clicked;
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    const gchar* event = nullptr;
    GVariant* data = nullptr;
    guint32 timestamp = 0;
    // Unlike g_variant_iter_loop, this call does not free the values of the previous round, so
    // each `data` needs an owner inside the loop.
    while (g_variant_iter_next(events, "(i&svu)", &id, &event, &data, &timestamp)) {
      const shell::GVariantPtr owned_data(data);  // not looked at
      if (!known(id))
        g_variant_builder_add(&errors, "i", id);
      else if (id > 0 && g_strcmp0(event, "clicked") == 0)
        clicked.push_back(menu_[id - 1]->id());
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
    for (const auto& item : clicked)
      if (clicked_) clicked_(item);
    return;
  }
  if (method == "AboutToShow") {
    // The menu is always up to date.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    return;
  }
  if (method == "AboutToShowGroup") {
    GVariant* ids = nullptr;
    g_variant_get(parameters, "(@ai)", &ids);
    shell::GVariantPtr owned_ids(ids);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    for (gsize i = 0; i < g_variant_n_children(ids); ++i) {
      gint32 id = 0;
      g_variant_get_child(ids, i, "i", &id);
      // Unknown ids are reported back in the error list; they do not fail the whole call.
      if (!known(id)) g_variant_builder_add(&errors, "i", id);
    }
    // Nothing needs an update: the menu is always current.
    GVariant* updates = g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0);
    // "@ai" takes the finished empty array, while the second "ai" takes the builder.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@aiai)", updates, &errors));
    return;
  }
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                        "the tray menu has no method %s", method.c_str());
}

// The answers are the same for every menu, so the user data is ignored. For an unknown name GDBus
// needs both the null result and `error` set.
GVariant* DBusMenu::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                    GError** error, gpointer) {
  const std::string name = property;
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  // A null pointer is allowed here because the length is 0; the result is an empty string array.
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "the tray menu has no property %s", property);
  return nullptr;
}

}  // namespace halvoren
