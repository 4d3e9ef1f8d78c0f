#!/usr/bin/python3
"""Shows top-level windows of solid colours on the X display while it runs.

    x-windows.py SPEC...     SPEC: WIDTHxHEIGHT+X+Y:RRGGBB:TITLE[:icon]

Each window is filled with its colour by the server itself (its background),
so it needs no drawing. With ":icon" the window gets a _NET_WM_ICON of two
icons, 16x16 blue and 32x32 green. Prints the windows' ids as a JSON array
once the window manager lists all of them in _NET_CLIENT_LIST and they are
viewable; the windows last until standard input closes.
"""
import ctypes
import json
import re
import sys
import time

x11 = ctypes.CDLL('libX11.so.6')
ulong = ctypes.c_ulong


class WindowAttributes(ctypes.Structure):
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int),
                ('height', ctypes.c_int), ('border_width', ctypes.c_int),
                ('depth', ctypes.c_int), ('visual', ctypes.c_void_p), ('root', ulong),
                ('class', ctypes.c_int), ('bit_gravity', ctypes.c_int),
                ('win_gravity', ctypes.c_int), ('backing_store', ctypes.c_int),
                ('backing_planes', ulong), ('backing_pixel', ulong),
                ('save_under', ctypes.c_int), ('colormap', ulong),
                ('map_installed', ctypes.c_int), ('map_state', ctypes.c_int),
                ('all_event_masks', ctypes.c_long), ('your_event_mask', ctypes.c_long),
                ('do_not_propagate_mask', ctypes.c_long),
                ('override_redirect', ctypes.c_int), ('screen', ctypes.c_void_p)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ulong, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_uint,
                                    ulong, ulong]
x11.XInternAtom.restype = ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XChangeProperty.argtypes = [ctypes.c_void_p, ulong, ulong, ulong, ctypes.c_int,
                                ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x11.XMapWindow.argtypes = [ctypes.c_void_p, ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ulong, ulong, ctypes.c_long,
                                   ctypes.c_long, ctypes.c_int, ulong,
                                   ctypes.POINTER(ulong), ctypes.POINTER(ctypes.c_int),
                                   ctypes.POINTER(ulong), ctypes.POINTER(ulong),
                                   ctypes.POINTER(ctypes.c_void_p)]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ulong,
                                     ctypes.POINTER(WindowAttributes)]
x11.XFree.argtypes = [ctypes.c_void_p]

XA_CARDINAL, XA_WINDOW, PROP_REPLACE, IS_VIEWABLE = 6, 33, 0, 2
XA_WM_NORMAL_HINTS, XA_WM_SIZE_HINTS = 40, 41


def client_list(display, root, atom):
    kind, fmt, count, after = ulong(), ctypes.c_int(), ulong(), ulong()
    data = ctypes.c_void_p()
    x11.XGetWindowProperty(display, root, atom, 0, 1 << 16, 0, XA_WINDOW,
                           ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count),
                           ctypes.byref(after), ctypes.byref(data))
    if not data.value:
        return set()
    ids = set(ctypes.cast(data, ctypes.POINTER(ulong))[:count.value])
    x11.XFree(data)
    return ids


def icon_value():
    values = [16, 16] + [0xff0000ff] * 256 + [32, 32] + [0xff00ff00] * 1024
    return (ulong * len(values))(*values), len(values)


def main():
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit('x-windows: cannot open the display')
    root = x11.XDefaultRootWindow(display)
    atom = lambda name: x11.XInternAtom(display, name.encode(), 0)
    utf8 = atom('UTF8_STRING')
    windows = []
    for spec in sys.argv[1:]:
        geometry, colour, title, *extra = spec.split(':')
        w, h, x, y = map(int, re.fullmatch(r'(\d+)x(\d+)\+(\d+)\+(\d+)', geometry).groups())
        window = x11.XCreateSimpleWindow(display, root, x, y, w, h, 0, 0, int(colour, 16))
        # User-given position and size, which the window manager keeps.
        hints = (ulong * 18)(1 | 2, x, y, w, h)
        x11.XChangeProperty(display, window, XA_WM_NORMAL_HINTS, XA_WM_SIZE_HINTS, 32,
                            PROP_REPLACE, hints, 18)
        name = title.encode()
        x11.XChangeProperty(display, window, atom('_NET_WM_NAME'), utf8, 8,
                            PROP_REPLACE, name, len(name))
        if 'icon' in extra:
            value, count = icon_value()
            x11.XChangeProperty(display, window, atom('_NET_WM_ICON'), XA_CARDINAL,
                                32, PROP_REPLACE, value, count)
        x11.XMapWindow(display, window)
        windows.append(window)
    x11.XSync(display, 0)
    deadline = time.time() + 10
    listed = atom('_NET_CLIENT_LIST')
    attributes = WindowAttributes()
    while True:
        ready = set(windows) <= client_list(display, root, listed) and all(
            x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)) and
            attributes.map_state == IS_VIEWABLE for window in windows)
        if ready:
            break
        if time.time() > deadline:
            sys.exit('x-windows: the window manager did not list the windows')
        time.sleep(0.02)
    # Let the server paint the backgrounds the window manager's frames
    # exposed.
    time.sleep(0.1)
    x11.XSync(display, 0)
    print(json.dumps(windows), flush=True)
    sys.stdin.read()


main()
