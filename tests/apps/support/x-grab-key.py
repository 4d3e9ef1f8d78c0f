#!/usr/bin/python3
"""Holds a key grab on the X display's root window while it runs, as
another application's global shortcut does.

    x-grab-key.py KEYSYM MODIFIER-MASK

Prints "ready" once the server granted the grab, or "taken" and exits with
status 3 when another client holds it. The grab lasts until standard input
closes.
"""
import ctypes
import sys

x11 = ctypes.CDLL('libX11.so.6')
ulong = ctypes.c_ulong


class ErrorEvent(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('display', ctypes.c_void_p),
                ('resourceid', ulong), ('serial', ulong),
                ('error_code', ctypes.c_ubyte)]


HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ErrorEvent))
errors = []


@HANDLER
def on_error(display, event):
    errors.append(event.contents.error_code)
    return 0


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XStringToKeysym.restype = ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ulong]
x11.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ulong,
                         ctypes.c_int, ctypes.c_int, ctypes.c_int]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XSetErrorHandler.argtypes = [HANDLER]


def main():
    keysym, mask = sys.argv[1], int(sys.argv[2], 0)
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit('x-grab-key: cannot open the display')
    x11.XSetErrorHandler(on_error)
    keycode = x11.XKeysymToKeycode(display, x11.XStringToKeysym(keysym.encode()))
    x11.XGrabKey(display, keycode, mask, x11.XDefaultRootWindow(display), 0, 1, 1)
    x11.XSync(display, 0)
    if errors:
        print('taken', flush=True)
        sys.exit(3)
    print('ready', flush=True)
    sys.stdin.read()


main()
