"""A private D-Bus daemon for fake services, shared by the fakes here.

The bus has no service directories, so nothing on the machine is started
by activation: a name the fake does not own simply has no owner.
"""
import json
import os
import subprocess
import sys
import tempfile

from gi.repository import Gio, GLib

CONFIG = """<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class PrivateBus:
    """Starts the daemon; `address` names it, `connection` is ours on it."""

    def __init__(self):
        self._dir = tempfile.mkdtemp(prefix='fake-bus-')
        config = os.path.join(self._dir, 'bus.conf')
        with open(config, 'w') as f:
            f.write(CONFIG % self._dir)
        self._daemon = subprocess.Popen(
            ['dbus-daemon', '--config-file=' + config, '--nofork',
             '--print-address=1'],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self._daemon.stdout.readline().strip()
        if not self.address:
            raise RuntimeError('dbus-daemon did not start')
        self.connection = Gio.DBusConnection.new_for_address_sync(
            self.address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def own(self, name):
        reply = self.connection.call_sync(
            'org.freedesktop.DBus', '/org/freedesktop/DBus',
            'org.freedesktop.DBus', 'RequestName',
            GLib.Variant('(su)', (name, 4)), GLib.VariantType('(u)'),
            Gio.DBusCallFlags.NONE, -1, None)
        if reply.unpack()[0] != 1:
            raise RuntimeError('could not own ' + name)

    def stop_daemon(self):
        if self._daemon.poll() is None:
            self._daemon.terminate()
            self._daemon.wait()

    def close(self):
        self.stop_daemon()
        for name in os.listdir(self._dir):
            os.unlink(os.path.join(self._dir, name))
        os.rmdir(self._dir)


def run_command(bus, command, env):
    """Runs `command` with `env` beside the fake on `bus` (whose handlers
    are registered) and exits with the command's status."""
    loop = GLib.MainLoop()
    child = subprocess.Popen(command_after_dashes(command), env=env)
    status = {}

    def on_exit(pid, code):
        status['code'] = os.waitstatus_to_exitcode(code)
        loop.quit()

    GLib.child_watch_add(GLib.PRIORITY_DEFAULT, child.pid, on_exit)
    loop.run()
    bus.close()
    sys.exit(status.get('code', 1))


class Log:
    """One JSON line per entry, flushed at once."""

    def __init__(self, path):
        self._path = path

    def __call__(self, entry):
        with open(self._path, 'a') as f:
            f.write(json.dumps(entry) + '\n')


def command_after_dashes(args):
    return args[1:] if args[:1] == ['--'] else args
