"""A desktop file manager that shows nothing and records every request.

Owns org.freedesktop.FileManager1 on the session bus and appends every
ShowItems, ShowFolders and ShowItemProperties call to a JSON file (an array
of {method, uris, startup_id}, rewritten whole after each call, via a
temporary file and a rename so readers never see half a file).

Usage: file_manager_recorder.py RECORD_FILE
Prints "ready" on stdout once it owns the name.
"""

import json
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE_XML = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
    <method name="ShowItemProperties">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>
"""

METHODS = {"ShowFolders", "ShowItems", "ShowItemProperties"}


class Recorder:
    def __init__(self, path):
        self.path = path
        self.calls = []
        self.write()

    def write(self):
        temporary = self.path + ".tmp"
        with open(temporary, "w", encoding="utf-8") as out:
            json.dump(self.calls, out, ensure_ascii=False, indent=1)
        os.replace(temporary, self.path)

    def on_call(self, _connection, sender, _path, _interface, method, params, invocation):
        if method not in METHODS:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)
            return
        uris, startup_id = params.unpack()
        self.calls.append({"method": method, "sender": sender, "uris": list(uris), "startup_id": startup_id})
        self.write()
        invocation.return_value(None)


def main():
    if len(sys.argv) != 2:
        print("usage: file_manager_recorder.py RECORD_FILE", file=sys.stderr)
        return 2
    recorder = Recorder(sys.argv[1])
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE_XML)
    loop = GLib.MainLoop()

    def on_bus(connection, _name):
        connection.register_object("/org/freedesktop/FileManager1", node.interfaces[0], recorder.on_call, None, None)

    def on_name(_connection, _name):
        print("ready", flush=True)

    lost = []

    def on_lost(_connection, name):
        print(f"lost or could not own {name}", file=sys.stderr, flush=True)
        lost.append(name)
        loop.quit()

    Gio.bus_own_name(
        Gio.BusType.SESSION,
        "org.freedesktop.FileManager1",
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
