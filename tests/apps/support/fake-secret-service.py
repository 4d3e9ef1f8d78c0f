#!/usr/bin/python3
"""Runs a command beside a fake secret service on a private session bus.

    fake-secret-service.py --log FILE --store FILE [--absent] -- COMMAND...

Serves org.freedesktop.secrets with one unlocked default collection and
the "plain" session algorithm, enough for libsecret's password calls. The
items live in the JSON file --store (read at start, written on change), so
a later run finds what an earlier one filed. Each call is one JSON line in
--log. With --absent the name is never owned: the bus has no secret
service at all. COMMAND runs with DBUS_SESSION_BUS_ADDRESS set to the
private bus; the script exits with its status.
"""
import argparse
import base64
import json
import os
import sys

from gi.repository import Gio, GLib

sys.dont_write_bytecode = True  # nothing written into the source tree
import private_bus  # noqa: E402

BASE = '/org/freedesktop/secrets'
COLLECTION = BASE + '/collection/login'

XML = """
<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession">
      <arg type="s" direction="in"/><arg type="v" direction="in"/>
      <arg type="v" direction="out"/><arg type="o" direction="out"/>
    </method>
    <method name="SearchItems">
      <arg type="a{ss}" direction="in"/>
      <arg type="ao" direction="out"/><arg type="ao" direction="out"/>
    </method>
    <method name="Unlock">
      <arg type="ao" direction="in"/>
      <arg type="ao" direction="out"/><arg type="o" direction="out"/>
    </method>
    <method name="GetSecrets">
      <arg type="ao" direction="in"/><arg type="o" direction="in"/>
      <arg type="a{o(oayays)}" direction="out"/>
    </method>
    <method name="ReadAlias">
      <arg type="s" direction="in"/><arg type="o" direction="out"/>
    </method>
    <property name="Collections" type="ao" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <method name="CreateItem">
      <arg type="a{sv}" direction="in"/><arg type="(oayays)" direction="in"/>
      <arg type="b" direction="in"/>
      <arg type="o" direction="out"/><arg type="o" direction="out"/>
    </method>
    <method name="SearchItems">
      <arg type="a{ss}" direction="in"/><arg type="ao" direction="out"/>
    </method>
    <property name="Items" type="ao" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Locked" type="b" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Item">
    <method name="GetSecret">
      <arg type="o" direction="in"/><arg type="(oayays)" direction="out"/>
    </method>
    <property name="Attributes" type="a{ss}" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Locked" type="b" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Session">
    <method name="Close"/>
  </interface>
</node>"""


class SecretService:
    def __init__(self, bus, log, store):
        self.bus = bus
        self.log = log
        self.store = store
        self.items = []
        if os.path.exists(store):
            with open(store) as f:
                self.items = json.load(f)
        self.sessions = 0
        self.info = Gio.DBusNodeInfo.new_for_xml(XML)
        self.registered = set()
        self._register(BASE, 'org.freedesktop.Secret.Service')
        self._register(COLLECTION, 'org.freedesktop.Secret.Collection')
        self._register(BASE + '/aliases/default',
                       'org.freedesktop.Secret.Collection')
        for index in range(len(self.items)):
            self._register(self._item_path(index), 'org.freedesktop.Secret.Item')

    def _register(self, path, interface):
        if (path, interface) in self.registered:
            return
        self.registered.add((path, interface))
        self.bus.connection.register_object(
            path, self.info.lookup_interface(interface),
            self._on_call, self._on_get, None)

    def _item_path(self, index):
        return '%s/%d' % (COLLECTION, index + 1)

    def _save(self):
        with open(self.store, 'w') as f:
            json.dump(self.items, f)

    def _search(self, attributes):
        return [self._item_path(i) for i, item in enumerate(self.items)
                if all(item['attributes'].get(k) == v
                       for k, v in attributes.items())]

    def _secret(self, index, session):
        value = base64.b64decode(self.items[index]['secret'])
        return (session, b'', value, 'text/plain')

    def _index(self, path):
        return int(path.rsplit('/', 1)[1]) - 1

    def _on_get(self, connection, sender, path, interface, name):
        if interface == 'org.freedesktop.Secret.Service':
            return GLib.Variant('ao', [COLLECTION])
        if interface == 'org.freedesktop.Secret.Collection':
            return {
                'Items': GLib.Variant('ao', self._search({})),
                'Label': GLib.Variant('s', 'Login'),
                'Locked': GLib.Variant('b', False),
            }.get(name, GLib.Variant('t', 0))
        item = self.items[self._index(path)]
        return {
            'Attributes': GLib.Variant('a{ss}', item['attributes']),
            'Label': GLib.Variant('s', item['label']),
            'Locked': GLib.Variant('b', False),
        }.get(name, GLib.Variant('t', 0))

    def _on_call(self, connection, sender, path, interface, method, params,
                 invocation):
        args = params.unpack()
        if method == 'OpenSession':
            self.log({'method': method, 'algorithm': args[0]})
            if args[0] != 'plain':
                invocation.return_dbus_error(
                    'org.freedesktop.DBus.Error.NotSupported',
                    'only plain sessions')
                return
            self.sessions += 1
            session = '%s/session/%d' % (BASE, self.sessions)
            self._register(session, 'org.freedesktop.Secret.Session')
            invocation.return_value(
                GLib.Variant('(vo)', (GLib.Variant('s', ''), session)))
        elif method == 'SearchItems':
            self.log({'method': method, 'attributes': args[0]})
            found = self._search(args[0])
            if interface == 'org.freedesktop.Secret.Service':
                invocation.return_value(GLib.Variant('(aoao)', (found, [])))
            else:
                invocation.return_value(GLib.Variant('(ao)', (found,)))
        elif method == 'Unlock':
            invocation.return_value(GLib.Variant('(aoo)', (args[0], '/')))
        elif method == 'GetSecrets':
            self.log({'method': method, 'items': args[0]})
            secrets = {p: self._secret(self._index(p), args[1])
                       for p in args[0] if p.startswith(COLLECTION + '/')}
            invocation.return_value(
                GLib.Variant('(a{o(oayays)})', (secrets,)))
        elif method == 'GetSecret':
            invocation.return_value(GLib.Variant(
                '((oayays))', (self._secret(self._index(path), args[0]),)))
        elif method == 'ReadAlias':
            self.log({'method': method, 'name': args[0]})
            invocation.return_value(GLib.Variant(
                '(o)', (COLLECTION if args[0] == 'default' else '/',)))
        elif method == 'CreateItem':
            properties, secret, replace = args
            attributes = properties.get('org.freedesktop.Secret.Item.Attributes', {})
            label = properties.get('org.freedesktop.Secret.Item.Label', '')
            value = bytes(secret[2])
            self.log({'method': method, 'attributes': attributes,
                      'label': label, 'replace': replace,
                      'contentType': secret[3],
                      'secret': base64.b64encode(value).decode()})
            existing = self._search(attributes) if replace else []
            entry = {'attributes': attributes, 'label': label,
                     'secret': base64.b64encode(value).decode()}
            if existing:
                index = self._index(existing[0])
                self.items[index] = entry
            else:
                self.items.append(entry)
                index = len(self.items) - 1
                self._register(self._item_path(index), 'org.freedesktop.Secret.Item')
            self._save()
            invocation.return_value(
                GLib.Variant('(oo)', (self._item_path(index), '/')))
        elif method == 'Close':
            invocation.return_value(None)
        else:
            invocation.return_dbus_error(
                'org.freedesktop.DBus.Error.UnknownMethod', method)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--log', required=True)
    parser.add_argument('--store', required=True)
    parser.add_argument('--absent', action='store_true')
    parser.add_argument('command', nargs=argparse.REMAINDER)
    args = parser.parse_args()

    bus = private_bus.PrivateBus()
    if not args.absent:
        SecretService(bus, private_bus.Log(args.log), args.store)
        bus.own('org.freedesktop.secrets')
    private_bus.run_command(bus, args.command,
                            dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address))


if __name__ == '__main__':
    main()
