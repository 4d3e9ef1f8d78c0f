#!/usr/bin/python3
"""Runs a command beside a fake freedesktop notification server.

    fake-notification-server.py [--caps a,b] [--absent] -- COMMAND...

COMMAND runs with DBUS_SESSION_BUS_ADDRESS (and FAKE_NOTIFY_BUS) naming a
private bus on which the fake owns org.freedesktop.Notifications (unless
--absent) with the capabilities --caps lists. It keeps every notification
it was given, and offers the test org.kestrune.FakeControl at
/org/kestrune/FakeControl:
  Click(u id)             emits ActionInvoked(id, "default"), as a server
                          does when the user activates a notification;
  Dismiss(u id, u reason) emits NotificationClosed(id, reason);
  State() -> s            JSON: {"notifications": [...], "closeRequests":
                          [ids...]}, each notification with its summary,
                          body, actions, hints (image as [width, height])
                          and expireTimeout.
The script exits with COMMAND's status.
"""
import argparse
import json
import os
import sys

from gi.repository import Gio, GLib

sys.dont_write_bytecode = True  # nothing written into the source tree
import private_bus  # noqa: E402

XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed">
      <arg type="u"/><arg type="u"/>
    </signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
  <interface name="org.kestrune.FakeControl">
    <method name="Click"><arg type="u" direction="in"/></method>
    <method name="Dismiss">
      <arg type="u" direction="in"/><arg type="u" direction="in"/>
    </method>
    <method name="State"><arg type="s" direction="out"/></method>
  </interface>
</node>
"""

PATH = '/org/freedesktop/Notifications'


def plain_hints(hints):
    out = {}
    for key, value in hints.items():
        if key == 'image-data' or key == 'image_data':
            out['image'] = [value[0], value[1]]
        else:
            out[key] = value
    return out


class FakeServer:
    def __init__(self, bus, caps):
        self.bus = bus
        self.caps = caps
        self.notifications = []
        self.close_requests = []
        info = Gio.DBusNodeInfo.new_for_xml(XML)
        bus.connection.register_object(
            PATH, info.lookup_interface('org.freedesktop.Notifications'),
            self._on_call, None, None)
        bus.connection.register_object(
            '/org/kestrune/FakeControl',
            info.lookup_interface('org.kestrune.FakeControl'),
            self._on_call, None, None)

    def _emit(self, name, signature, args):
        self.bus.connection.emit_signal(
            None, PATH, 'org.freedesktop.Notifications', name,
            GLib.Variant(signature, args))

    def _on_call(self, connection, sender, path, interface, method, params,
                 invocation):
        args = params.unpack()
        if method == 'GetCapabilities':
            invocation.return_value(GLib.Variant('(as)', (self.caps,)))
        elif method == 'GetServerInformation':
            invocation.return_value(GLib.Variant(
                '(ssss)', ('fake', 'kestrune tests', '1.0', '1.2')))
        elif method == 'Notify':
            (app_name, replaces_id, app_icon, summary, body, actions, hints,
             timeout) = args
            nid = replaces_id or len(self.notifications) + 1
            self.notifications.append({
                'id': nid, 'appName': app_name, 'replacesId': replaces_id,
                'summary': summary, 'body': body, 'actions': actions,
                'hints': plain_hints(hints), 'expireTimeout': timeout})
            invocation.return_value(GLib.Variant('(u)', (nid,)))
        elif method == 'CloseNotification':
            self.close_requests.append(args[0])
            invocation.return_value(None)
            self._emit('NotificationClosed', '(uu)', (args[0], 3))
        elif method == 'Click':
            invocation.return_value(None)
            self._emit('ActionInvoked', '(us)', (args[0], 'default'))
        elif method == 'Dismiss':
            invocation.return_value(None)
            self._emit('NotificationClosed', '(uu)', (args[0], args[1]))
        elif method == 'State':
            invocation.return_value(GLib.Variant('(s)', (json.dumps({
                'notifications': self.notifications,
                'closeRequests': self.close_requests}),)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--caps', default='')
    parser.add_argument('--absent', action='store_true')
    parser.add_argument('command', nargs=argparse.REMAINDER)
    args = parser.parse_args()

    bus = private_bus.PrivateBus()
    FakeServer(bus, [c for c in args.caps.split(',') if c])
    if not args.absent:
        bus.own('org.freedesktop.Notifications')
    private_bus.run_command(bus, args.command, dict(
        os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address,
        FAKE_NOTIFY_BUS=bus.address))


if __name__ == '__main__':
    main()
