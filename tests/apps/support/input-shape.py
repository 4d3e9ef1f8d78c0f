#!/usr/bin/python3
# Prints, as JSON, the rectangles of an X window's input shape:
#   input-shape.py WINDOW_ID   ->   [[x, y, width, height], ...]
# (xwininfo shows only the bounding and border shapes.)
import ctypes
import json
import sys

SHAPE_INPUT = 2


class XRectangle(ctypes.Structure):
    _fields_ = [('x', ctypes.c_short), ('y', ctypes.c_short),
                ('width', ctypes.c_ushort), ('height', ctypes.c_ushort)]


xlib = ctypes.CDLL('libX11.so.6')
xext = ctypes.CDLL('libXext.so.6')
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xext.XShapeGetRectangles.restype = ctypes.POINTER(XRectangle)
xext.XShapeGetRectangles.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]

display = xlib.XOpenDisplay(None)
if not display:
    sys.exit('input-shape.py: no display')
count = ctypes.c_int(0)
ordering = ctypes.c_int(0)
rects = xext.XShapeGetRectangles(display, int(sys.argv[1], 0), SHAPE_INPUT,
                                 ctypes.byref(count), ctypes.byref(ordering))
print(json.dumps([[rects[i].x, rects[i].y, rects[i].width, rects[i].height]
                  for i in range(count.value)], separators=(',', ':')))
