#!/usr/bin/python3
"""Runs a command beside a fake status notifier watcher.

    fake-status-notifier-watcher.py [--absent] -- COMMAND...

COMMAND runs with DBUS_SESSION_BUS_ADDRESS (and FAKE_TRAY_BUS) naming a
private bus on which the fake owns org.kde.StatusNotifierWatcher (unless
--absent), keeps the items registered with it and the signals they emit,
and offers the test org.kestrune.FakeControl at /org/kestrune/FakeControl
(on a name of its own, org.kestrune.FakeTray), each answer JSON:
  Items() -> s              [{"service", "sender", "alive"}...]
  ItemProperties() -> s     the last item's properties (IconPixmap as
                            [[width, height, first pixel's ARGB bytes]...])
  Activate() -> s           calls the last item's Activate(0, 0)
  MenuLayout() -> s         the last item's dbusmenu tree
  MenuClick(i id) -> s      sends the "clicked" event for item `id`
  Signals() -> s            the names of the signals items emitted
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
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem">
      <arg type="s" direction="in"/>
    </method>
    <method name="RegisterStatusNotifierHost">
      <arg type="s" direction="in"/>
    </method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
  <interface name="org.kestrune.FakeControl">
    <method name="Items"><arg type="s" direction="out"/></method>
    <method name="ItemProperties"><arg type="s" direction="out"/></method>
    <method name="Activate"><arg type="s" direction="out"/></method>
    <method name="MenuLayout"><arg type="s" direction="out"/></method>
    <method name="MenuClick">
      <arg type="i" direction="in"/><arg type="s" direction="out"/>
    </method>
    <method name="Signals"><arg type="s" direction="out"/></method>
  </interface>
</node>
"""


def plain(value):
    if isinstance(value, GLib.Variant):
        value = value.unpack()
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, bytes):
        return list(value)
    return value


class FakeWatcher:
    def __init__(self, bus):
        self.bus = bus
        self.items = []
        self.signals = []
        info = Gio.DBusNodeInfo.new_for_xml(XML)
        bus.connection.register_object(
            '/StatusNotifierWatcher',
            info.lookup_interface('org.kde.StatusNotifierWatcher'),
            self._on_call, self._on_get, None)
        bus.connection.register_object(
            '/org/kestrune/FakeControl',
            info.lookup_interface('org.kestrune.FakeControl'),
            self._on_call, None, None)
        bus.connection.signal_subscribe(
            None, 'org.kde.StatusNotifierItem', None, None, None,
            Gio.DBusSignalFlags.NONE, self._on_signal)

    def _on_signal(self, connection, sender, path, interface, name, params):
        self.signals.append(name)

    def _on_get(self, connection, sender, path, interface, name):
        if name == 'RegisteredStatusNotifierItems':
            return GLib.Variant('as', [i['service'] for i in self.items])
        if name == 'IsStatusNotifierHostRegistered':
            return GLib.Variant('b', True)
        return GLib.Variant('i', 0)

    def _call(self, dest, path, interface, method, args, reply):
        return self.bus.connection.call_sync(
            dest, path, interface, method, args,
            GLib.VariantType(reply) if reply else None,
            Gio.DBusCallFlags.NONE, 5000, None)

    def _props(self):
        item = self.items[-1]
        reply = self._call(item['service'], '/StatusNotifierItem',
                           'org.freedesktop.DBus.Properties', 'GetAll',
                           GLib.Variant('(s)', ('org.kde.StatusNotifierItem',)),
                           '(a{sv})')
        props = reply.unpack()[0]
        props['IconPixmap'] = [[w, h, list(data[:4]), len(data)]
                               for (w, h, data) in props['IconPixmap']]
        return props

    def _layout(self):
        item = self.items[-1]
        menu = self._props()['Menu']
        reply = self._call(item['service'], menu, 'com.canonical.dbusmenu',
                           'GetLayout', GLib.Variant('(iias)', (0, -1, [])),
                           '(u(ia{sv}av))')
        revision, root = reply.unpack()

        def node(entry):
            item_id, props, children = entry
            return {'id': item_id, 'props': plain(props),
                    'children': [node(c) for c in children]}
        return node(root)

    def _alive(self, service):
        reply = self._call('org.freedesktop.DBus', '/org/freedesktop/DBus',
                           'org.freedesktop.DBus', 'NameHasOwner',
                           GLib.Variant('(s)', (service,)), '(b)')
        return reply.unpack()[0]

    def _on_call(self, connection, sender, path, interface, method, params,
                 invocation):
        args = params.unpack()
        try:
            if method == 'RegisterStatusNotifierItem':
                self.items.append({'service': args[0], 'sender': sender})
                invocation.return_value(None)
                return
            if method == 'RegisterStatusNotifierHost':
                invocation.return_value(None)
                return
            if method == 'Items':
                out = [dict(i, alive=self._alive(i['service']))
                       for i in self.items]
            elif method == 'ItemProperties':
                out = self._props()
            elif method == 'Activate':
                item = self.items[-1]
                self._call(item['service'], '/StatusNotifierItem',
                           'org.kde.StatusNotifierItem', 'Activate',
                           GLib.Variant('(ii)', (0, 0)), None)
                out = True
            elif method == 'MenuLayout':
                out = self._layout()
            elif method == 'MenuClick':
                item = self.items[-1]
                self._call(item['service'], self._props()['Menu'],
                           'com.canonical.dbusmenu', 'Event',
                           GLib.Variant('(isvu)', (args[0], 'clicked',
                                                   GLib.Variant('i', 0), 0)),
                           None)
                out = True
            elif method == 'Signals':
                out = self.signals
            invocation.return_value(GLib.Variant('(s)', (json.dumps(out),)))
        except GLib.Error as error:
            invocation.return_dbus_error('org.kestrune.FakeControl.Failed',
                                         error.message)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--absent', action='store_true')
    parser.add_argument('command', nargs=argparse.REMAINDER)
    args = parser.parse_args()

    bus = private_bus.PrivateBus()
    FakeWatcher(bus)
    bus.own('org.kestrune.FakeTray')
    if not args.absent:
        bus.own('org.kde.StatusNotifierWatcher')
    private_bus.run_command(bus, args.command, dict(
        os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address,
        FAKE_TRAY_BUS=bus.address))


if __name__ == '__main__':
    main()
