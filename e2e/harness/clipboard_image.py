#!/usr/bin/python3
# Prints, as JSON, the targets the X clipboard's owner offers and the size
# of the PNG it hands over for "image/png" (null when it offers none that
# decodes).
import json

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gdk, GdkPixbuf, Gtk  # noqa: E402

clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
ok, atoms = clipboard.wait_for_targets()
targets = [atom.name() for atom in atoms] if ok else []
png = None
data = clipboard.wait_for_contents(Gdk.Atom.intern("image/png", False))
if data is not None and data.get_length() > 0:
    loader = GdkPixbuf.PixbufLoader.new_with_type("png")
    try:
        loader.write(data.get_data())
        loader.close()
        pixbuf = loader.get_pixbuf()
        png = {"width": pixbuf.get_width(), "height": pixbuf.get_height()}
    except Exception:  # noqa: BLE001 - anything that does not decode is no PNG
        png = None
print(json.dumps({"targets": targets, "png": png}))
