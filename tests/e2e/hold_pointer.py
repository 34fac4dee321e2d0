#!/usr/bin/env python3
"""Another client that holds the pointer for a moment just as a popup opens, as a window manager
may while it handles a click: waits for the next override-redirect window to map, grabs the
pointer at once, prints whether the server granted it ("held" or "refused"), lets go after
SECONDS and exits.
    hold_pointer.py SECONDS      (prints "ready" once it watches)"""
import ctypes
import sys
import time

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint, ctypes.c_int,
                             ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
x11.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
MAP_NOTIFY, SUBSTRUCTURE_NOTIFY_MASK, GRAB_MODE_ASYNC, GRAB_SUCCESS = 19, 1 << 19, 1, 0


class MapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
root = x11.XDefaultRootWindow(display)
x11.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)
x11.XSync(display, 0)
print("ready", flush=True)
event = (ctypes.c_long * 24)()
while True:
    x11.XNextEvent(display, event)
    mapped = ctypes.cast(event, ctypes.POINTER(MapEvent)).contents
    if mapped.type == MAP_NOTIFY and mapped.override_redirect:
        break
status = x11.XGrabPointer(display, root, 0, 0, GRAB_MODE_ASYNC, GRAB_MODE_ASYNC, 0, 0, 0)
print("held" if status == GRAB_SUCCESS else "refused", flush=True)
time.sleep(float(sys.argv[1]))
x11.XUngrabPointer(display, 0)
x11.XCloseDisplay(display)
