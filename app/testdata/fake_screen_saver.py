#!/usr/bin/env python3
"""A desktop screen saver's inhibit service on the session bus, for tests.

Owns org.freedesktop.ScreenSaver and answers Inhibit and UnInhibit, writing
one line per call to LOG ("Inhibit APPLICATION REASON COOKIE", "UnInhibit
COOKIE"); "ready" once the name is owned.
    fake_screen_saver.py LOG
"""
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg type="s" name="application" direction="in"/>
      <arg type="s" name="reason" direction="in"/>
      <arg type="u" name="cookie" direction="out"/>
    </method>
    <method name="UnInhibit">
      <arg type="u" name="cookie" direction="in"/>
    </method>
  </interface>
</node>
"""

log_path = sys.argv[1]
next_cookie = [7]


def write(line):
    with open(log_path, "a", encoding="utf-8") as log:
        log.write(line + "\n")


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "Inhibit":
        application, reason = parameters.unpack()
        cookie = next_cookie[0]
        next_cookie[0] += 1
        write(f"Inhibit {application} {reason} {cookie}")
        invocation.return_value(GLib.Variant("(u)", (cookie,)))
    else:
        (cookie,) = parameters.unpack()
        write(f"UnInhibit {cookie}")
        invocation.return_value(None)


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    connection.register_object("/org/freedesktop/ScreenSaver", info, on_call, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.ScreenSaver",
                 Gio.BusNameOwnerFlags.NONE, on_bus, lambda *_: write("ready"),
                 lambda *_: sys.exit("the name is taken"))
GLib.MainLoop().run()
