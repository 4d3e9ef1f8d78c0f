#!/usr/bin/python3
# Grabs a rectangle of the X screen through GDK, for tests that look at
# what windows show:
#   grab.py OUT.png X Y WIDTH HEIGHT [PX,PY ...]
# writes the rectangle to OUT.png and prints, as JSON, the [r, g, b] of
# each point PX,PY (relative to the rectangle);
#   grab.py OUT.png X Y WIDTH HEIGHT --all
# prints every pixel instead: the rectangle's rows of r, g, b bytes, in
# base64.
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
if sys.argv[6:] == ['--all']:
    import base64
    rows = bytearray()
    for py in range(pixbuf.get_height()):
        for px in range(pixbuf.get_width()):
            offset = py * stride + px * channels
            rows += pixels[offset:offset + 3]
    print(json.dumps(base64.b64encode(bytes(rows)).decode()))
    sys.exit(0)
points = []
for point in sys.argv[6:]:
    px, py = map(int, point.split(','))
    offset = py * stride + px * channels
    points.append(list(pixels[offset:offset + 3]))
print(json.dumps(points))
