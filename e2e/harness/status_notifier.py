"""The desktop tray's side of StatusNotifierItem, for tests.

  status_notifier.py watch RECORD_FILE
      Owns org.kde.StatusNotifierWatcher and records every item that
      registers, and every signal that StatusNotifierItem and dbusmenu
      objects send, to RECORD_FILE (JSON, rewritten whole after each
      change through a temporary file and a rename). Prints "ready" on
      stdout once it owns the name.

  status_notifier.py probe SERVICE
      Reads the item SERVICE (a bus name, or "name/path") as a tray host
      would: its properties, then its dbusmenu layout. Prints one JSON
      object.

  status_notifier.py event SERVICE MENU_PATH ITEM_ID EVENT
      Sends dbusmenu Event(ITEM_ID, EVENT) to the item's menu, as a tray
      host does when the user picks an entry.
"""

import base64
import json
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem">
      <arg type="s" name="service" direction="in"/>
    </method>
    <method name="RegisterStatusNotifierHost">
      <arg type="s" name="service" direction="in"/>
    </method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered">
      <arg type="s" name="service"/>
    </signal>
    <signal name="StatusNotifierItemUnregistered">
      <arg type="s" name="service"/>
    </signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
DEFAULT_ITEM_PATH = "/StatusNotifierItem"


def plain(value):
    """A GVariant's value as JSON: byte arrays become base64 text."""
    if isinstance(value, GLib.Variant):
        if value.get_type_string() == "ay":
            return {"base64": base64.b64encode(bytes(value.get_data_as_bytes().get_data())).decode()}
        if value.get_type_string() == "v":
            return plain(value.get_variant())
        if value.is_container():
            if value.get_type_string().startswith("a{"):
                entries = (value.get_child_value(i) for i in range(value.n_children()))
                return {str(plain(e.get_child_value(0))): plain(e.get_child_value(1)) for e in entries}
            return [plain(value.get_child_value(i)) for i in range(value.n_children())]
        return value.unpack()
    return value


class Watcher:
    def __init__(self, record_file):
        self.record_file = record_file
        self.record = {"registrations": [], "unregistrations": [], "signals": []}
        self.items = {}  # service -> owner's unique name
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
        self.bus.register_object(WATCHER_PATH, node.interfaces[0], self.on_call, self.on_get, None)
        for interface in (ITEM_INTERFACE, MENU_INTERFACE):
            self.bus.signal_subscribe(None, interface, None, None, None, Gio.DBusSignalFlags.NONE, self.on_signal)
        self.save()

    def save(self):
        temporary = self.record_file + ".tmp"
        with open(temporary, "w", encoding="utf-8") as out:
            json.dump(self.record, out, ensure_ascii=False)
        os.replace(temporary, self.record_file)

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = parameters.unpack()
            self.record["registrations"].append({"service": service, "sender": sender})
            self.items[service] = sender
            self.save()
            connection.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (service,)))
            Gio.bus_watch_name_on_connection(connection, sender, Gio.BusNameWatcherFlags.NONE, None,
                                             lambda _c, _n, s=service: self.vanished(s))
        invocation.return_value(None)

    def vanished(self, service):
        if self.items.pop(service, None) is not None:
            self.record["unregistrations"].append({"service": service})
            self.save()

    def on_get(self, connection, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", list(self.items))
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def on_signal(self, connection, sender, path, interface, member, parameters):
        self.record["signals"].append(
            {"sender": sender, "path": path, "interface": interface, "member": member, "args": plain(parameters)})
        self.save()


def split_service(service):
    name, slash, path = service.partition("/")
    return name, (slash + path) if slash else DEFAULT_ITEM_PATH


def call(bus, name, path, interface, method, args, reply_type=None):
    return bus.call_sync(name, path, interface, method, args,
                         GLib.VariantType(reply_type) if reply_type else None,
                         Gio.DBusCallFlags.NONE, 10000, None)


def probe(service):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    name, path = split_service(service)
    reply = call(bus, name, path, "org.freedesktop.DBus.Properties", "GetAll",
                 GLib.Variant("(s)", (ITEM_INTERFACE,)), "(a{sv})")
    item = plain(reply.get_child_value(0))
    menu_path = item["Menu"]
    layout = call(bus, name, menu_path, MENU_INTERFACE, "GetLayout",
                  GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    menu_props = plain(call(bus, name, menu_path, "org.freedesktop.DBus.Properties", "GetAll",
                            GLib.Variant("(s)", (MENU_INTERFACE,)), "(a{sv})").get_child_value(0))

    def node(value):
        return {"id": value.get_child_value(0).unpack(), "properties": plain(value.get_child_value(1)),
                "children": [node(value.get_child_value(2).get_child_value(i).get_variant())
                             for i in range(value.get_child_value(2).n_children())]}

    print(json.dumps({
        "service": name,
        "path": path,
        "item": item,
        "menu": {"path": menu_path, "properties": menu_props, "revision": layout.get_child_value(0).unpack(),
                 "layout": node(layout.get_child_value(1))},
    }, ensure_ascii=False))


def event(service, menu_path, item_id, event_id):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    name, _ = split_service(service)
    call(bus, name, menu_path, MENU_INTERFACE, "Event",
         GLib.Variant("(isvu)", (int(item_id), event_id, GLib.Variant("i", 0), 0)))
    print("sent")


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "watch" and len(sys.argv) == 3:
        watcher = Watcher(sys.argv[2])
        loop = GLib.MainLoop()

        def acquired(_connection, _name):
            print("ready", flush=True)

        def lost(_connection, _name):
            print(f"could not own {WATCHER_NAME}", file=sys.stderr, flush=True)
            loop.quit()

        Gio.bus_own_name_on_connection(watcher.bus, WATCHER_NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lost)
        loop.run()
        return 1
    if command == "probe" and len(sys.argv) == 3:
        probe(sys.argv[2])
        return 0
    if command == "event" and len(sys.argv) == 6:
        event(*sys.argv[2:])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
