#!/usr/bin/python3
"""Gives the X display's first output an EDID block, as a monitor on a
cable would: vendor "KST", product 0x1234, and the monitor name given.

    x-edid.py NAME

The property stays after this process ends.
"""
import ctypes
import sys

x11 = ctypes.CDLL('libX11.so.6')
xrandr = ctypes.CDLL('libXrandr.so.2')
ulong = ctypes.c_ulong


class Resources(ctypes.Structure):
    _fields_ = [('timestamp', ulong), ('configTimestamp', ulong),
                ('ncrtc', ctypes.c_int), ('crtcs', ctypes.POINTER(ulong)),
                ('noutput', ctypes.c_int), ('outputs', ctypes.POINTER(ulong))]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xrandr.XRRGetScreenResourcesCurrent.restype = ctypes.POINTER(Resources)
xrandr.XRRGetScreenResourcesCurrent.argtypes = [ctypes.c_void_p, ulong]
xrandr.XRRChangeOutputProperty.argtypes = [ctypes.c_void_p, ulong, ulong, ulong,
                                           ctypes.c_int, ctypes.c_int,
                                           ctypes.c_char_p, ctypes.c_int]


def edid(name):
    block = bytearray(128)
    block[0:8] = b'\x00\xff\xff\xff\xff\xff\xff\x00'
    letters = [ord(c) - ord('A') + 1 for c in 'KST']
    vendor = letters[0] << 10 | letters[1] << 5 | letters[2]
    block[8:10] = vendor.to_bytes(2, 'big')
    block[10:12] = (0x1234).to_bytes(2, 'little')
    block[18:20] = b'\x01\x04'
    block[21:23] = bytes([52, 32])
    # The first descriptor: the monitor's name.
    descriptor = b'\x00\x00\x00\xfc\x00' + (name.encode()[:13] + b'\n').ljust(13, b' ')
    block[54:72] = descriptor
    block[127] = (256 - sum(block[:127]) % 256) % 256
    return bytes(block)


def main():
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit('x-edid: cannot open the display')
    res = xrandr.XRRGetScreenResourcesCurrent(display, x11.XDefaultRootWindow(display))
    data = edid(sys.argv[1])
    xa_integer = 19
    xrandr.XRRChangeOutputProperty(display, res.contents.outputs[0],
                                   x11.XInternAtom(display, b'EDID', 0), xa_integer,
                                   8, 0, data, len(data))
    x11.XSync(display, 0)


main()
