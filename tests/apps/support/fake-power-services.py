#!/usr/bin/python3
"""Runs a command beside a fake login manager and screen saver.

    fake-power-services.py --log FILE [--no-login-manager] -- COMMAND...

One private bus stands for both the system and the session bus: COMMAND
runs with DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS set to it,
and with FAKE_POWER_BUS naming it for its own dbus-send calls. The fake owns

  org.freedesktop.login1 (unless --no-login-manager): Manager.Inhibit hands
    out one end of a pipe per lock and notices when the last copy of it is
    closed;
  org.freedesktop.ScreenSaver: Inhibit gives cookies, UnInhibit takes them
    back, GetActive tells whether the screen is locked;
  org.freedesktop.UPower: the OnBattery property;

and offers the test org.kestrune.FakeControl at /org/kestrune/FakeControl
(under the login manager's name, or the screen saver's without one):
  Emit(s signal, b value)  emits Manager.PrepareForSleep/PrepareForShutdown
                           from the login manager's own connection;
  EmitText(s signal, s value)  the same with a string argument;
  SetOnBattery(b)          changes UPower's OnBattery and says so;
  SetLocked(b)             what ScreenSaver.GetActive answers;
  StopBus()                ends the bus daemon, as a crashed bus would go;
  Hold(b hold)             while held, Inhibit calls get their replies only
                           when Hold(false) is called;
  State() -> s             JSON: {"locks": [...], "inhibitions": [...]}.
Every call is one JSON line in --log, with its sender. The script exits
with COMMAND's status.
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
  <interface name="org.freedesktop.login1.Manager">
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="h" direction="out"/>
    </method>
    <signal name="PrepareForSleep"><arg type="b"/></signal>
    <signal name="PrepareForShutdown"><arg type="b"/></signal>
  </interface>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="UnInhibit"><arg type="u" direction="in"/></method>
    <method name="GetActive"><arg type="b" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.UPower">
    <property name="OnBattery" type="b" access="read"/>
  </interface>
  <interface name="org.kestrune.FakeControl">
    <method name="Emit">
      <arg type="s" direction="in"/><arg type="b" direction="in"/>
    </method>
    <method name="EmitText">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
    </method>
    <method name="Hold"><arg type="b" direction="in"/></method>
    <method name="SetOnBattery"><arg type="b" direction="in"/></method>
    <method name="SetLocked"><arg type="b" direction="in"/></method>
    <method name="StopBus"/>
    <method name="State"><arg type="s" direction="out"/></method>
  </interface>
</node>"""

LOGIN1_PATH = '/org/freedesktop/login1'


class FakePower:
    def __init__(self, bus, log):
        self.bus = bus
        self.log = log
        self.locks = []
        self.inhibitions = []
        self.held = None
        self.on_battery = False
        self.locked = False
        info = Gio.DBusNodeInfo.new_for_xml(XML)
        for path, interface in [
                (LOGIN1_PATH, 'org.freedesktop.login1.Manager'),
                ('/org/freedesktop/ScreenSaver', 'org.freedesktop.ScreenSaver'),
                ('/ScreenSaver', 'org.freedesktop.ScreenSaver'),
                ('/org/freedesktop/UPower', 'org.freedesktop.UPower'),
                ('/org/kestrune/FakeControl', 'org.kestrune.FakeControl')]:
            bus.connection.register_object(
                path, info.lookup_interface(interface), self._on_call,
                self._on_get, None)

    def _on_get(self, connection, sender, path, interface, name):
        return GLib.Variant('b', self.on_battery)

    def _inhibit_logind(self, sender, args, invocation):
        what, who, why, mode = args
        read_end, write_end = os.pipe()
        lock = {'id': len(self.locks), 'what': what, 'who': who, 'why': why,
                'mode': mode, 'sender': sender, 'open': True}
        self.locks.append(lock)
        self.log(dict(lock, call='Inhibit'))

        def on_hangup(fd, condition):
            lock['open'] = False
            self.log({'call': 'released', 'id': lock['id'], 'what': what})
            os.close(fd)
            return False

        GLib.unix_fd_add_full(GLib.PRIORITY_DEFAULT, read_end,
                              GLib.IOCondition.HUP | GLib.IOCondition.ERR,
                              on_hangup)

        def reply():
            fds = Gio.UnixFDList.new_from_array([write_end])  # takes it over
            invocation.return_value_with_unix_fd_list(
                GLib.Variant('(h)', (0,)), fds)

        self._reply(reply)

    def _reply(self, reply):
        if self.held is not None:
            self.held.append(reply)
        else:
            reply()

    def _on_call(self, connection, sender, path, interface, method, params,
                 invocation):
        args = params.unpack()
        if interface == 'org.freedesktop.login1.Manager':
            self._inhibit_logind(sender, args, invocation)
        elif method == 'Inhibit':
            cookie = len(self.inhibitions) + 1
            entry = {'cookie': cookie, 'application': args[0],
                     'reason': args[1], 'sender': sender, 'active': True}
            self.inhibitions.append(entry)
            self.log(dict(entry, call='ScreenSaver.Inhibit'))
            self._reply(lambda: invocation.return_value(
                GLib.Variant('(u)', (cookie,))))
        elif method == 'StopBus':
            invocation.return_value(None)
            self.bus.connection.flush_sync(None)
            GLib.timeout_add(50, lambda: self.bus.stop_daemon() and False)
        elif method == 'GetActive':
            invocation.return_value(GLib.Variant('(b)', (self.locked,)))
        elif method == 'SetLocked':
            self.locked = args[0]
            invocation.return_value(None)
        elif method == 'SetOnBattery':
            self.on_battery = args[0]
            self.bus.connection.emit_signal(
                None, '/org/freedesktop/UPower',
                'org.freedesktop.DBus.Properties', 'PropertiesChanged',
                GLib.Variant('(sa{sv}as)', (
                    'org.freedesktop.UPower',
                    {'OnBattery': GLib.Variant('b', args[0])}, [])))
            invocation.return_value(None)
        elif method == 'EmitText':
            self.bus.connection.emit_signal(
                None, LOGIN1_PATH, 'org.freedesktop.login1.Manager', args[0],
                GLib.Variant('(s)', (args[1],)))
            invocation.return_value(None)
        elif method == 'UnInhibit':
            self.log({'call': 'ScreenSaver.UnInhibit', 'cookie': args[0],
                      'sender': sender})
            for entry in self.inhibitions:
                if entry['cookie'] == args[0] and entry['sender'] == sender:
                    entry['active'] = False
            invocation.return_value(None)
        elif method == 'Emit':
            self.log({'call': 'Emit', 'signal': args[0], 'value': args[1]})
            self.bus.connection.emit_signal(
                None, LOGIN1_PATH, 'org.freedesktop.login1.Manager', args[0],
                GLib.Variant('(b)', (args[1],)))
            self.bus.connection.flush_sync(None)
            invocation.return_value(None)
        elif method == 'Hold':
            if args[0]:
                self.held = self.held if self.held is not None else []
            else:
                held, self.held = self.held or [], None
                for reply in held:
                    reply()
            invocation.return_value(None)
        elif method == 'State':
            invocation.return_value(GLib.Variant('(s)', (json.dumps(
                {'locks': self.locks, 'inhibitions': self.inhibitions}),)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--log', required=True)
    parser.add_argument('--no-login-manager', action='store_true')
    parser.add_argument('command', nargs=argparse.REMAINDER)
    args = parser.parse_args()

    bus = private_bus.PrivateBus()
    FakePower(bus, private_bus.Log(args.log))
    if not args.no_login_manager:
        bus.own('org.freedesktop.login1')
    bus.own('org.freedesktop.ScreenSaver')
    bus.own('org.freedesktop.UPower')
    private_bus.run_command(bus, args.command, dict(
        os.environ, DBUS_SYSTEM_BUS_ADDRESS=bus.address,
        DBUS_SESSION_BUS_ADDRESS=bus.address, FAKE_POWER_BUS=bus.address))


if __name__ == '__main__':
    main()
