#!/usr/bin/python3
# Another application for drag-and-drop tests: a small GTK window at a fixed
# place that either offers files to drag ("source PATH...") or accepts dropped
# files ("target"). Prints "ready" once its window is on screen, and as a
# target one line "dropped <uri> ..." per drop. Under Xvfb there is no window
# manager, so the window stays exactly where it asks to be.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

X, Y, SIZE = 1060, 100, 200


def say(line):
    print(line, flush=True)


def main():
    mode = sys.argv[1]
    window = Gtk.Window(title=f"halvoren-drag-{mode}")
    window.set_default_size(SIZE, SIZE)
    window.move(X, Y)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label=mode))
    window.add(box)
    targets = [Gtk.TargetEntry.new("text/uri-list", Gtk.TargetFlags.OTHER_APP, 0)]

    if mode == "source":
        uris = [GLib.filename_to_uri(path, None) for path in sys.argv[2:]]
        box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, targets, Gdk.DragAction.COPY)
        box.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris(uris))
    elif mode == "target":
        box.drag_dest_set(Gtk.DestDefaults.ALL, targets, Gdk.DragAction.COPY)

        def received(_w, context, _x, _y, data, _info, time):
            say("dropped " + " ".join(data.get_uris()))
            Gtk.drag_finish(context, True, False, time)

        box.connect("drag-data-received", received)
    else:
        raise SystemExit(f"unknown mode {mode}")

    window.connect("map-event", lambda *_: say("ready"))
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


main()
