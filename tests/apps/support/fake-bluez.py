#!/usr/bin/python3
"""Runs a command beside a fake BlueZ.

    fake-bluez.py [--no-adapter] [--powered-off] -- COMMAND...

One private bus stands for the system and the session bus: COMMAND runs
with DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS set to it and
FAKE_BLUEZ_BUS naming it. The fake owns org.bluez with BlueZ's object
manager at "/", the agent manager at /org/bluez and an adapter hci0
(unless --no-adapter). Devices are made up by the test; a device is
found (appears on the bus) once discovery runs. Connecting a device that
wants pairing asks the agent its caller registered, as BlueZ does:
  "confirm"    RequestAuthorization(device)
  "confirmPin" RequestConfirmation(device, passkey)
  "providePin" RequestPinCode(device), the answer compared with "pin"
  "passkey"    RequestPasskey(device), the answer compared with "passkey"
and fails with org.bluez.Error.AuthenticationRejected (refused) or
AuthenticationFailed (a wrong PIN). Once connected, the device's GATT
services and characteristics appear and ServicesResolved turns true.

Control, org.kestrune.FakeControl at /org/kestrune/FakeControl:
  AddDevice(s json)       {"address", "name"?, "uuids", "pairing"?, "pin"?,
                           "passkey"?, "services": [{"uuid", "characteristics":
                           [{"uuid", "flags", "value": [bytes], "descriptors":
                           [{"uuid", "value"}]}]}]}
  SetName(s address, s name)
  Notify(s address, s uuid, s hex)  a new value of a characteristic, sent
                           only while it is notifying
  DropConnection(s address)  the device goes out of range while connected
  SetPowered(b)
  Forge(s what, s address)  from another connection, speaks to the agent's
                           owner as if it were BlueZ: "name" sends a Name
                           change straight to it, "pair" asks its agent
                           for a confirmation (its answer goes to
                           State's "forged")
  State() -> s            JSON: {"discovering", "discoveryStarts", "agents",
                           "devices": {address: {"paired", "connected"}},
                           "writes": [...], "notifying": [...],
                           "pairings": [...], "forged": [...]}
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
  <interface name="org.freedesktop.DBus.ObjectManager">
    <method name="GetManagedObjects">
      <arg type="a{oa{sa{sv}}}" direction="out"/>
    </method>
  </interface>
  <interface name="org.bluez.AgentManager1">
    <method name="RegisterAgent">
      <arg type="o" direction="in"/><arg type="s" direction="in"/>
    </method>
    <method name="UnregisterAgent"><arg type="o" direction="in"/></method>
    <method name="RequestDefaultAgent"><arg type="o" direction="in"/></method>
  </interface>
  <interface name="org.bluez.Adapter1">
    <method name="StartDiscovery"/>
    <method name="StopDiscovery"/>
  </interface>
  <interface name="org.bluez.Device1">
    <method name="Connect"/>
    <method name="Disconnect"/>
  </interface>
  <interface name="org.bluez.GattService1"/>
  <interface name="org.bluez.GattCharacteristic1">
    <method name="ReadValue">
      <arg type="a{sv}" direction="in"/><arg type="ay" direction="out"/>
    </method>
    <method name="WriteValue">
      <arg type="ay" direction="in"/><arg type="a{sv}" direction="in"/>
    </method>
    <method name="StartNotify"/>
    <method name="StopNotify"/>
  </interface>
  <interface name="org.bluez.GattDescriptor1">
    <method name="ReadValue">
      <arg type="a{sv}" direction="in"/><arg type="ay" direction="out"/>
    </method>
    <method name="WriteValue">
      <arg type="ay" direction="in"/><arg type="a{sv}" direction="in"/>
    </method>
  </interface>
  <interface name="org.kestrune.FakeControl">
    <method name="AddDevice"><arg type="s" direction="in"/></method>
    <method name="SetName">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/>
    </method>
    <method name="DropConnection"><arg type="s" direction="in"/></method>
    <method name="SetPowered"><arg type="b" direction="in"/></method>
    <method name="Forge">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="out"/>
    </method>
    <method name="State"><arg type="s" direction="out"/></method>
  </interface>
</node>"""

ADAPTER = '/org/bluez/hci0'
DEVICE = 'org.bluez.Device1'
SERVICE = 'org.bluez.GattService1'
CHARACTERISTIC = 'org.bluez.GattCharacteristic1'
DESCRIPTOR = 'org.bluez.GattDescriptor1'
PROPERTIES = 'org.freedesktop.DBus.Properties'
MANAGER = 'org.freedesktop.DBus.ObjectManager'


class Device:
    def __init__(self, info):
        self.info = info
        self.address = info['address']
        self.path = ADAPTER + '/dev_' + self.address.replace(':', '_')
        self.name = info.get('name')
        self.paired = False
        self.connected = False
        self.resolved = False
        self.found = False
        self.gatt_published = False
        self.characteristics = {}  # path -> {"uuid", "flags", "value", "notifying"}
        self.descriptors = {}  # path -> {"uuid", "value"}
        for i, service in enumerate(info.get('services', [])):
            spath = '%s/service%04x' % (self.path, i + 1)
            service['path'] = spath
            for j, c in enumerate(service.get('characteristics', [])):
                cpath = '%s/char%04x' % (spath, j + 1)
                c['path'] = cpath
                self.characteristics[cpath] = {
                    'uuid': c['uuid'], 'flags': c.get('flags', []),
                    'value': list(c.get('value', [])), 'notifying': False}
                for k, d in enumerate(c.get('descriptors', [])):
                    d['path'] = '%s/desc%04x' % (cpath, k + 1)
                    self.descriptors[d['path']] = {'uuid': d['uuid'],
                                                   'value': list(d.get('value', []))}

    def properties(self):
        props = {
            'Address': GLib.Variant('s', self.address),
            'Alias': GLib.Variant('s', self.name or self.address.replace(':', '-')),
            'UUIDs': GLib.Variant('as', self.info.get('uuids', [])),
            'Paired': GLib.Variant('b', self.paired),
            'Connected': GLib.Variant('b', self.connected),
            'ServicesResolved': GLib.Variant('b', self.resolved),
            'Adapter': GLib.Variant('o', ADAPTER),
            'RSSI': GLib.Variant('n', -50),
        }
        if self.name is not None:
            props['Name'] = GLib.Variant('s', self.name)
        return props


class FakeBluez:
    def __init__(self, bus, adapter, powered):
        self.bus = bus
        self.adapter = adapter
        self.powered = powered
        self.discovering = False
        self.discovery_starts = 0
        self.devices = {}
        self.agents = []
        self.writes = []
        self.pairings = []
        self.forged = []
        self.forgers = []
        self.info = Gio.DBusNodeInfo.new_for_xml(XML)
        self.registered = {}
        self._register('/', MANAGER)
        self._register('/org/bluez', 'org.bluez.AgentManager1')
        if adapter:
            self._register(ADAPTER, 'org.bluez.Adapter1')
        self._register('/org/kestrune/FakeControl', 'org.kestrune.FakeControl')

    def _register(self, path, interface):
        self.registered.setdefault(path, []).append(self.bus.connection.register_object(
            path, self.info.lookup_interface(interface), self._on_call, None, None))

    def _emit(self, path, interface, signal, value):
        self.bus.connection.emit_signal(None, path, interface, signal, value)

    def _changed(self, path, interface, props):
        self._emit(path, PROPERTIES, 'PropertiesChanged',
                   GLib.Variant('(sa{sv}as)', (interface, props, [])))

    def _adapter_props(self):
        return {'Address': GLib.Variant('s', '00:11:22:33:44:55'),
                'Powered': GLib.Variant('b', self.powered),
                'Discovering': GLib.Variant('b', self.discovering)}

    def _gatt_objects(self, device):
        out = {}
        for service in device.info.get('services', []):
            out[service['path']] = {SERVICE: {
                'UUID': GLib.Variant('s', service['uuid']),
                'Primary': GLib.Variant('b', True),
                'Device': GLib.Variant('o', device.path)}}
            for c in service.get('characteristics', []):
                state = device.characteristics[c['path']]
                out[c['path']] = {CHARACTERISTIC: {
                    'UUID': GLib.Variant('s', c['uuid']),
                    'Service': GLib.Variant('o', service['path']),
                    'Flags': GLib.Variant('as', state['flags']),
                    'Value': GLib.Variant('ay', bytes(state['value']))}}
                for d in c.get('descriptors', []):
                    out[d['path']] = {DESCRIPTOR: {
                        'UUID': GLib.Variant('s', d['uuid']),
                        'Characteristic': GLib.Variant('o', c['path']),
                        'Value': GLib.Variant('ay', bytes(device.descriptors[d['path']]['value']))}}
        return out

    def managed_objects(self):
        objects = {}
        if self.adapter:
            objects[ADAPTER] = {'org.bluez.Adapter1': self._adapter_props()}
        for device in self.devices.values():
            if not device.found:
                continue
            objects[device.path] = {DEVICE: device.properties()}
            if device.gatt_published:
                objects.update(self._gatt_objects(device))
        return objects

    def _find(self, device):
        if device.found:
            return
        device.found = True
        self._register(device.path, DEVICE)
        self._emit('/', MANAGER, 'InterfacesAdded', GLib.Variant(
            '(oa{sa{sv}})', (device.path, {DEVICE: device.properties()})))

    def _publish_gatt(self, device):
        if device.gatt_published:
            return
        device.gatt_published = True
        for path, interfaces in self._gatt_objects(device).items():
            for interface in interfaces:
                self._register(path, interface)
            self._emit('/', MANAGER, 'InterfacesAdded',
                       GLib.Variant('(oa{sa{sv}})', (path, interfaces)))

    def _device_of(self, path):
        for device in self.devices.values():
            if path == device.path or path.startswith(device.path + '/'):
                return device
        return None

    def _set_connected(self, device, connected):
        device.connected = connected
        device.resolved = connected
        if not connected:
            for state in device.characteristics.values():
                state['notifying'] = False
        self._changed(device.path, DEVICE, {
            'Connected': GLib.Variant('b', connected),
            'ServicesResolved': GLib.Variant('b', connected)})

    def _connect(self, device, sender, invocation):
        def finish():
            self._publish_gatt(device)
            self._set_connected(device, True)
            invocation.return_value(None)

        pairing = device.info.get('pairing')
        if not pairing or device.paired:
            finish()
            return
        agent = next((a for a in self.agents if a['sender'] == sender), None)
        if not agent:
            invocation.return_dbus_error('org.bluez.Error.AuthenticationRejected', 'No agent')
            return
        call = {
            'confirm': ('RequestAuthorization', GLib.Variant('(o)', (device.path,)), None),
            'confirmPin': ('RequestConfirmation',
                           GLib.Variant('(ou)', (device.path, device.info.get('passkey', 0))), None),
            'providePin': ('RequestPinCode', GLib.Variant('(o)', (device.path,)), '(s)'),
            'passkey': ('RequestPasskey', GLib.Variant('(o)', (device.path,)), '(u)'),
        }[pairing]
        method, params, reply_type = call

        def on_reply(connection, result):
            entry = {'address': device.address, 'method': method}
            try:
                reply = connection.call_finish(result)
                answer = reply.unpack()[0] if reply_type else None
                entry['answer'] = answer
                wanted = {'providePin': device.info.get('pin'),
                          'passkey': device.info.get('passkey')}.get(pairing)
                if reply_type and answer != wanted:
                    self.pairings.append(dict(entry, outcome='wrong'))
                    invocation.return_dbus_error('org.bluez.Error.AuthenticationFailed',
                                                 'Wrong PIN')
                    return
            except GLib.Error as e:
                self.pairings.append(dict(entry, outcome='refused',
                                          error=Gio.DBusError.get_remote_error(e)))
                invocation.return_dbus_error('org.bluez.Error.AuthenticationRejected',
                                             'Refused')
                return
            self.pairings.append(dict(entry, outcome='paired'))
            device.paired = True
            self._changed(device.path, DEVICE, {'Paired': GLib.Variant('b', True)})
            finish()

        self.bus.connection.call(
            agent['sender'], agent['path'], 'org.bluez.Agent1', method, params,
            GLib.VariantType(reply_type) if reply_type else None,
            Gio.DBusCallFlags.NONE, 10000, None, on_reply)

    def _forge(self, what, address, invocation):
        device = self.devices.get(address)
        agent = self.agents[-1] if self.agents else None
        if not device or not agent:
            invocation.return_value(GLib.Variant('(s)', ('nothing to forge',)))
            return
        forger = Gio.DBusConnection.new_for_address_sync(
            self.bus.address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        if what == 'name':
            forger.emit_signal(agent['sender'], device.path, PROPERTIES, 'PropertiesChanged',
                               GLib.Variant('(sa{sv}as)', (DEVICE, {
                                   'Name': GLib.Variant('s', 'Forged name')}, [])))
            forger.flush_sync(None)
            invocation.return_value(GLib.Variant('(s)', ('sent',)))
            return
        # Answered later: the caller may be the agent's process itself.
        def on_reply(connection, result):
            try:
                connection.call_finish(result)
                self.forged.append('accepted')
            except GLib.Error as e:
                self.forged.append(Gio.DBusError.get_remote_error(e) or e.message)
            self.forgers.remove(forger)

        self.forgers.append(forger)
        forger.call(agent['sender'], agent['path'], 'org.bluez.Agent1',
                    'RequestConfirmation', GLib.Variant('(ou)', (device.path, 123456)),
                    None, Gio.DBusCallFlags.NONE, 5000, None, on_reply)
        invocation.return_value(GLib.Variant('(s)', ('sent',)))

    def _on_call(self, connection, sender, path, interface, method, params, invocation):
        args = params.unpack()
        if interface == MANAGER:
            invocation.return_value(GLib.Variant('(a{oa{sa{sv}}})', (self.managed_objects(),)))
        elif interface == 'org.bluez.AgentManager1':
            if method == 'RegisterAgent':
                self.agents.append({'sender': sender, 'path': args[0], 'capability': args[1]})
            elif method == 'UnregisterAgent':
                self.agents = [a for a in self.agents
                               if not (a['sender'] == sender and a['path'] == args[0])]
            invocation.return_value(None)
        elif interface == 'org.bluez.Adapter1':
            if method == 'StartDiscovery':
                if not self.powered:
                    invocation.return_dbus_error('org.bluez.Error.NotReady', 'Resource Not Ready')
                    return
                self.discovery_starts += 1
                self.discovering = True
                self._changed(ADAPTER, 'org.bluez.Adapter1',
                              {'Discovering': GLib.Variant('b', True)})
                invocation.return_value(None)
                # Devices in range are found a moment after the scan starts.
                GLib.timeout_add(30, self._find_all)
            else:
                self.discovering = False
                self._changed(ADAPTER, 'org.bluez.Adapter1',
                              {'Discovering': GLib.Variant('b', False)})
                invocation.return_value(None)
        elif interface == DEVICE:
            device = self._device_of(path)
            if method == 'Connect':
                self._connect(device, sender, invocation)
            else:
                if device.connected:
                    self._set_connected(device, False)
                invocation.return_value(None)
        elif interface == DESCRIPTOR:
            device = self._device_of(path)
            state = device.descriptors[path]
            if not device.connected:
                invocation.return_dbus_error('org.bluez.Error.NotConnected', 'Not connected')
            elif method == 'ReadValue':
                invocation.return_value(GLib.Variant('(ay)', (bytes(state['value']),)))
            else:
                self.writes.append({'address': device.address, 'uuid': state['uuid'],
                                    'value': list(args[0]), 'type': 'descriptor'})
                state['value'] = list(args[0])
                invocation.return_value(None)
        elif interface == CHARACTERISTIC:
            device = self._device_of(path)
            state = device.characteristics[path]
            if not device.connected:
                invocation.return_dbus_error('org.bluez.Error.NotConnected', 'Not connected')
            elif method == 'ReadValue':
                invocation.return_value(GLib.Variant('(ay)', (bytes(state['value']),)))
            elif method == 'WriteValue':
                value, options = args
                self.writes.append({'address': device.address, 'uuid': state['uuid'],
                                    'value': list(value),
                                    'type': options.get('type', 'request')})
                state['value'] = list(value)
                invocation.return_value(None)
            elif method == 'StartNotify':
                if state['notifying']:
                    invocation.return_dbus_error('org.bluez.Error.InProgress', 'In Progress')
                    return
                state['notifying'] = True
                invocation.return_value(None)
            else:
                state['notifying'] = False
                invocation.return_value(None)
        else:
            self._control(method, args, invocation)

    def _find_all(self):
        if self.discovering:
            for device in self.devices.values():
                self._find(device)
        return False

    def _control(self, method, args, invocation):
        if method == 'AddDevice':
            device = Device(json.loads(args[0]))
            self.devices[device.address] = device
            if self.discovering:
                self._find(device)
        elif method == 'SetName':
            device = self.devices[args[0]]
            device.name = args[1]
            if device.found:
                self._changed(device.path, DEVICE, {'Name': GLib.Variant('s', args[1]),
                                                    'Alias': GLib.Variant('s', args[1])})
        elif method == 'Notify':
            device = self.devices[args[0]]
            for path, state in device.characteristics.items():
                if state['uuid'] == args[1] and state['notifying']:
                    state['value'] = list(bytes.fromhex(args[2]))
                    self._changed(path, CHARACTERISTIC,
                                  {'Value': GLib.Variant('ay', bytes(state['value']))})
        elif method == 'DropConnection':
            device = self.devices[args[0]]
            if device.connected:
                self._set_connected(device, False)
        elif method == 'SetPowered':
            self.powered = args[0]
            self._changed(ADAPTER, 'org.bluez.Adapter1', {'Powered': GLib.Variant('b', args[0])})
        elif method == 'Forge':
            self._forge(args[0], args[1], invocation)
            return
        elif method == 'State':
            notifying = [{'address': d.address, 'uuid': s['uuid']}
                         for d in self.devices.values()
                         for s in d.characteristics.values() if s['notifying']]
            invocation.return_value(GLib.Variant('(s)', (json.dumps({
                'discovering': self.discovering,
                'discoveryStarts': self.discovery_starts,
                'agents': self.agents,
                'devices': {a: {'paired': d.paired, 'connected': d.connected}
                            for a, d in self.devices.items()},
                'writes': self.writes, 'notifying': notifying,
                'pairings': self.pairings, 'forged': self.forged}),)))
            return
        invocation.return_value(None)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--no-adapter', action='store_true')
    parser.add_argument('--powered-off', action='store_true')
    parser.add_argument('command', nargs=argparse.REMAINDER)
    args = parser.parse_args()
    bus = private_bus.PrivateBus()
    FakeBluez(bus, not args.no_adapter, not args.powered_off)
    bus.own('org.bluez')
    private_bus.run_command(bus, args.command, dict(
        os.environ, DBUS_SYSTEM_BUS_ADDRESS=bus.address,
        DBUS_SESSION_BUS_ADDRESS=bus.address, FAKE_BLUEZ_BUS=bus.address))


if __name__ == '__main__':
    main()
