#!/usr/bin/python3
"""Runs a command beside fake desktop services on the session bus.

    fake-desktop.py --log FILE [--file-manager] [--portal] -- COMMAND...

Owns org.freedesktop.FileManager1 and/or org.freedesktop.portal.Desktop as
asked, writes one JSON line to FILE per call they get, runs COMMAND and
exits with its status. Run it under its own dbus-run-session, so that no
other test sees these names.
"""
import argparse
import json
import os
import subprocess
import sys

from gi.repository import Gio, GLib

FILE_MANAGER = """
<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems">
    <arg type="as" name="uris" direction="in"/>
    <arg type="s" name="startup_id" direction="in"/>
  </method>
</interface></node>"""

PORTAL = """
<node><interface name="org.freedesktop.portal.OpenURI">
  <method name="OpenDirectory">
    <arg type="s" name="parent_window" direction="in"/>
    <arg type="h" name="fd" direction="in"/>
    <arg type="a{sv}" name="options" direction="in"/>
    <arg type="o" name="handle" direction="out"/>
  </method>
</interface></node>"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--log', required=True)
    parser.add_argument('--file-manager', action='store_true')
    parser.add_argument('--portal', action='store_true')
    parser.add_argument('command', nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ['--'] else args.command

    def log(entry):
        with open(args.log, 'a') as f:
            f.write(json.dumps(entry) + '\n')

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == 'ShowItems':
            uris, startup_id = params.unpack()
            log({'service': 'file-manager', 'uris': uris,
                 'paths': [Gio.File.new_for_uri(u).get_path() for u in uris],
                 'startupId': startup_id})
            invocation.return_value(None)
        elif method == 'OpenDirectory':
            parent, index, options = params.unpack()
            fds = invocation.get_message().get_unix_fd_list()
            fd = fds.get(index)
            target = os.readlink('/proc/self/fd/%d' % fd)
            os.close(fd)
            log({'service': 'portal', 'path': target, 'parentWindow': parent,
                 'options': options})
            invocation.return_value(GLib.Variant(
                '(o)', ('/org/freedesktop/portal/desktop/request/1/t',)))

    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    services = []
    if args.file_manager:
        services.append(('org.freedesktop.FileManager1',
                         '/org/freedesktop/FileManager1', FILE_MANAGER))
    if args.portal:
        services.append(('org.freedesktop.portal.Desktop',
                         '/org/freedesktop/portal/desktop', PORTAL))
    for name, path, xml in services:
        info = Gio.DBusNodeInfo.new_for_xml(xml)
        bus.register_object(path, info.interfaces[0], on_call, None, None)
        reply = bus.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus',
                              'org.freedesktop.DBus', 'RequestName',
                              GLib.Variant('(su)', (name, 4)), None,
                              Gio.DBusCallFlags.NONE, -1, None)
        if reply.unpack()[0] != 1:
            sys.exit('fake-desktop: could not own ' + name)

    status = []
    child = subprocess.Popen(command)

    def on_exit(pid, wait_status):
        status.append(os.waitstatus_to_exitcode(wait_status))
        loop.quit()

    GLib.child_watch_add(GLib.PRIORITY_DEFAULT, child.pid, on_exit)
    loop.run()
    code = status[0]
    child.returncode = code
    sys.exit(code if code >= 0 else 128 - code)


main()
