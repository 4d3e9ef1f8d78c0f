#!/usr/bin/python3
# A window of another program that things are dragged from, as a file
# manager drags files:
#   drag-source.py X Y URI...
# shows a 120x120 window titled "drag source" at X,Y whose contents drag
# the URIs (as text/uri-list) with copy or move, prints "ready" once shown,
# and prints "finished" when a drag of it ended.
import sys

import gi
gi.require_version('Gtk', '3.0')
gi.require_version('Gdk', '3.0')
from gi.repository import Gdk, Gtk

x, y = int(sys.argv[1]), int(sys.argv[2])
uris = sys.argv[3:]

window = Gtk.Window(title='drag source')
window.set_default_size(120, 120)
window.move(x, y)
box = Gtk.EventBox()
box.add(Gtk.Label(label='files'))
window.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK,
                    [Gtk.TargetEntry.new('text/uri-list', 0, 0)],
                    Gdk.DragAction.COPY | Gdk.DragAction.MOVE)


def on_get(widget, context, selection, info, time):
    selection.set_uris(uris)


def on_end(widget, context):
    print('finished', flush=True)


box.connect('drag-data-get', on_get)
box.connect('drag-end', on_end)
window.connect('map-event', lambda *a: print('ready', flush=True))
window.connect('destroy', Gtk.main_quit)
window.show_all()
Gtk.main()
