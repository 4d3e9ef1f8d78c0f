#!/usr/bin/python3
# Grabs a rectangle of the X screen through GDK, for tests that look at
# what windows show:
#   grab.py OUT.png X Y WIDTH HEIGHT [PX,PY ...]
# writes the rectangle to OUT.png and prints, as JSON, the [r, g, b] of
# each point PX,PY (relative to the rectangle).
import json
import sys

import gi

gi.require_version('Gdk', '3.0')
from gi.repository import Gdk  # noqa: E402

out, x, y, width, height = sys.argv[1], *map(int, sys.argv[2:6])
root = Gdk.get_default_root_window()
pixbuf = Gdk.pixbuf_get_from_window(root, x, y, width, height)
if pixbuf is None:
    sys.exit('grab.py: nothing to grab')
pixbuf.savev(out, 'png', [], [])
pixels = pixbuf.get_pixels()
stride = pixbuf.get_rowstride()
channels = pixbuf.get_n_channels()
points = []
for point in sys.argv[6:]:
    px, py = map(int, point.split(','))
    offset = py * stride + px * channels
    points.append(list(pixels[offset:offset + 3]))
print(json.dumps(points))
