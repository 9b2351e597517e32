#!/usr/bin/env python3
"""Prints the X server's screen saver state as the X screen-saver extension
reports it for DISPLAY: "off", "on", "cycle" or "disabled".
    x_screen_saver_state.py
"""
import ctypes
import sys


class Info(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong),
                ("event_mask", ctypes.c_ulong)]


xlib = ctypes.CDLL("libX11.so.6")
xss = ctypes.CDLL("libXss.so.1")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Info)]

display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("no X display")
info = Info()
if not xss.XScreenSaverQueryInfo(display, xlib.XDefaultRootWindow(display), ctypes.byref(info)):
    sys.exit("the X server has no screen-saver extension")
print(["off", "on", "cycle", "disabled"][info.state])
