"""A desktop notification service that shows nothing and records everything.

Owns org.freedesktop.Notifications on the session bus and appends every
Notify call to a JSON file (an array, rewritten whole after each call, via
a temporary file and a rename so readers never see half a file).

Usage: notification_recorder.py RECORD_FILE
Prints "ready" on stdout once it owns the name.
"""

import base64
import json
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities">
      <arg type="as" name="capabilities" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" name="app_name" direction="in"/>
      <arg type="u" name="replaces_id" direction="in"/>
      <arg type="s" name="app_icon" direction="in"/>
      <arg type="s" name="summary" direction="in"/>
      <arg type="s" name="body" direction="in"/>
      <arg type="as" name="actions" direction="in"/>
      <arg type="a{sv}" name="hints" direction="in"/>
      <arg type="i" name="expire_timeout" direction="in"/>
      <arg type="u" name="id" direction="out"/>
    </method>
    <method name="CloseNotification">
      <arg type="u" name="id" direction="in"/>
    </method>
    <method name="GetServerInformation">
      <arg type="s" name="name" direction="out"/>
      <arg type="s" name="vendor" direction="out"/>
      <arg type="s" name="version" direction="out"/>
      <arg type="s" name="spec_version" direction="out"/>
    </method>
    <signal name="NotificationClosed">
      <arg type="u" name="id"/>
      <arg type="u" name="reason"/>
    </signal>
    <signal name="ActionInvoked">
      <arg type="u" name="id"/>
      <arg type="s" name="action_key"/>
    </signal>
  </interface>
</node>
"""

CAPABILITIES = ["actions", "body", "body-markup", "icon-static", "persistence"]
CLOSED_BY_CALL = 3


def jsonable(value):
    """Hint values as JSON: byte arrays (image data) become base64 text."""
    if isinstance(value, (bytes, bytearray)):
        return {"base64": base64.b64encode(bytes(value)).decode("ascii")}
    if isinstance(value, (list, tuple)):
        return [jsonable(v) for v in value]
    if isinstance(value, dict):
        return {str(k): jsonable(v) for k, v in value.items()}
    return value


class Recorder:
    def __init__(self, path):
        self.path = path
        self.calls = []
        self.next_id = 1
        self.connection = None
        self.write()

    def write(self):
        temporary = self.path + ".tmp"
        with open(temporary, "w", encoding="utf-8") as out:
            json.dump(self.calls, out, ensure_ascii=False, indent=1)
        os.replace(temporary, self.path)

    def on_call(self, connection, sender, path, interface, method, params, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (CAPABILITIES,)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("halvoren-e2e-recorder", "Halvoren", "1", "1.2")))
        elif method == "Notify":
            app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout = params.unpack()
            notification_id = replaces_id if replaces_id else self.next_id
            if not replaces_id:
                self.next_id += 1
            self.calls.append(
                {
                    "id": notification_id,
                    "sender": sender,
                    "app_name": app_name,
                    "replaces_id": replaces_id,
                    "app_icon": app_icon,
                    "summary": summary,
                    "body": body,
                    "actions": list(actions),
                    "hints": jsonable(hints),
                    "expire_timeout": expire_timeout,
                }
            )
            self.write()
            invocation.return_value(GLib.Variant("(u)", (notification_id,)))
        elif method == "CloseNotification":
            (notification_id,) = params.unpack()
            invocation.return_value(None)
            connection.emit_signal(
                None,
                "/org/freedesktop/Notifications",
                "org.freedesktop.Notifications",
                "NotificationClosed",
                GLib.Variant("(uu)", (notification_id, CLOSED_BY_CALL)),
            )
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def main():
    if len(sys.argv) != 2:
        print("usage: notification_recorder.py RECORD_FILE", file=sys.stderr)
        return 2
    recorder = Recorder(sys.argv[1])
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE_XML)
    loop = GLib.MainLoop()

    def on_bus(connection, _name):
        recorder.connection = connection
        connection.register_object("/org/freedesktop/Notifications", node.interfaces[0], recorder.on_call, None, None)

    def on_name(_connection, _name):
        print("ready", flush=True)

    lost = []

    def on_lost(_connection, name):
        print(f"lost or could not own {name}", file=sys.stderr, flush=True)
        lost.append(name)
        loop.quit()

    Gio.bus_own_name(
        Gio.BusType.SESSION,
        "org.freedesktop.Notifications",
        Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
        on_bus,
        on_name,
        on_lost,
    )
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, lambda: loop.quit() or False)
    loop.run()
    return 1 if lost else 0


if __name__ == "__main__":
    sys.exit(main())
