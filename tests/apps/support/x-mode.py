#!/usr/bin/python3
"""Switches the X display's first output to another mode while it runs.

    x-mode.py WIDTHxHEIGHT

Creates the mode, drives the output with it and fits the screen to it, as a
display settings tool does. The server forgets a mode that a client made
once that client disconnects, so this process stays until its standard
input closes, then puts the old mode and screen size back. Prints "ready"
once the server has switched.
"""
import ctypes
import re
import sys

x11 = ctypes.CDLL('libX11.so.6')
xrandr = ctypes.CDLL('libXrandr.so.2')
ulong = ctypes.c_ulong
uint = ctypes.c_uint


class Resources(ctypes.Structure):
    _fields_ = [('timestamp', ulong), ('configTimestamp', ulong),
                ('ncrtc', ctypes.c_int), ('crtcs', ctypes.POINTER(ulong)),
                ('noutput', ctypes.c_int), ('outputs', ctypes.POINTER(ulong))]


class CrtcInfo(ctypes.Structure):
    _fields_ = [('timestamp', ulong), ('x', ctypes.c_int), ('y', ctypes.c_int),
                ('width', uint), ('height', uint), ('mode', ulong),
                ('rotation', ctypes.c_ushort), ('noutput', ctypes.c_int),
                ('outputs', ctypes.POINTER(ulong))]


class OutputInfo(ctypes.Structure):
    _fields_ = [('timestamp', ulong), ('crtc', ulong)]


class ModeInfo(ctypes.Structure):
    _fields_ = [('id', ulong), ('width', uint), ('height', uint),
                ('dotClock', ulong), ('hSyncStart', uint), ('hSyncEnd', uint),
                ('hTotal', uint), ('hSkew', uint), ('vSyncStart', uint),
                ('vSyncEnd', uint), ('vTotal', uint), ('name', ctypes.c_char_p),
                ('nameLength', uint), ('modeFlags', ulong)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xrandr.XRRGetScreenResourcesCurrent.restype = ctypes.POINTER(Resources)
xrandr.XRRGetScreenResourcesCurrent.argtypes = [ctypes.c_void_p, ulong]
xrandr.XRRGetOutputInfo.restype = ctypes.POINTER(OutputInfo)
xrandr.XRRGetOutputInfo.argtypes = [ctypes.c_void_p, ctypes.POINTER(Resources), ulong]
xrandr.XRRGetCrtcInfo.restype = ctypes.POINTER(CrtcInfo)
xrandr.XRRGetCrtcInfo.argtypes = [ctypes.c_void_p, ctypes.POINTER(Resources), ulong]
xrandr.XRRCreateMode.restype = ulong
xrandr.XRRCreateMode.argtypes = [ctypes.c_void_p, ulong, ctypes.POINTER(ModeInfo)]
xrandr.XRRAddOutputMode.argtypes = [ctypes.c_void_p, ulong, ulong]
xrandr.XRRSetCrtcConfig.argtypes = [ctypes.c_void_p, ctypes.POINTER(Resources), ulong,
                                    ulong, ctypes.c_int, ctypes.c_int, ulong,
                                    ctypes.c_ushort, ctypes.POINTER(ulong), ctypes.c_int]
xrandr.XRRSetScreenSize.argtypes = [ctypes.c_void_p, ulong, ctypes.c_int,
                                    ctypes.c_int, ctypes.c_int, ctypes.c_int]


def set_crtc(display, root, crtc, mode, output):
    res = xrandr.XRRGetScreenResourcesCurrent(display, root)
    outputs = (ulong * 1)(output)
    status = xrandr.XRRSetCrtcConfig(display, res, crtc, 0, 0, 0, mode, 1, outputs, 1)
    if status != 0:
        sys.exit(f'x-mode: the server refused the mode ({status})')


def main():
    w, h = map(int, re.fullmatch(r'(\d+)x(\d+)', sys.argv[1]).groups())
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit('x-mode: cannot open the display')
    root = x11.XDefaultRootWindow(display)
    res = xrandr.XRRGetScreenResourcesCurrent(display, root)
    output = res.contents.outputs[0]
    crtc = xrandr.XRRGetOutputInfo(display, res, output).contents.crtc
    old = xrandr.XRRGetCrtcInfo(display, res, crtc).contents
    old_mode, old_w, old_h = old.mode, old.width, old.height
    name = f'{w}x{h}-test'.encode()
    info = ModeInfo(width=w, height=h, dotClock=60 * (w + 40) * (h + 10),
                    hSyncStart=w + 10, hSyncEnd=w + 20, hTotal=w + 40,
                    vSyncStart=h + 2, vSyncEnd=h + 4, vTotal=h + 10,
                    name=name, nameLength=len(name))
    mode = xrandr.XRRCreateMode(display, root, ctypes.byref(info))
    xrandr.XRRAddOutputMode(display, output, mode)
    # A smaller mode first, then the smaller screen; growing goes the
    # other way round.
    set_crtc(display, root, crtc, mode, output)
    xrandr.XRRSetScreenSize(display, root, w, h, w // 4, h // 4)
    x11.XSync(display, 0)
    print('ready', flush=True)
    sys.stdin.read()
    xrandr.XRRSetScreenSize(display, root, old_w, old_h, old_w // 4, old_h // 4)
    set_crtc(display, root, crtc, old_mode, output)
    x11.XSync(display, 0)


main()
