// The script half of Web Bluetooth, run once in each window context that
// uses it.
#include "blink/renderer/modules/bluetooth/bluetooth_script.h"

#include "blink/renderer/modules/device_script.h"

namespace blink {

namespace {

// Builds the page's Web Bluetooth objects in JavaScript on top of the `native` functions. The
// shared event handler script is joined in mid-function, so it sees the same scope. The state of
// each object lives in the `records` WeakMap, and maps by id give one object per device or
// attribute. GATT calls that await a result note the server's attempt number and reject if it has
// moved: a read begun at attempt 1 fails after disconnect(), which leaves it at 3. Losing the
// connection drops the known attributes, as a new connection gets new ids.
constexpr auto kSource = JoinScript(R"bluetoothjs(
// navigator.bluetooth, its devices and their GATT services and
// characteristics. Every object stands for an id the browser gave; the
// browser checks each call again. Built-ins are taken at start so that a
// page that replaces them breaks only itself.
(function (native, global) {
  'use strict';
  const { TypeError, Promise, WeakMap, Map, Object, Number, String, DataView, Uint8Array } = global;
  const EventTarget = global.EventTarget;
  const Event = global.Event;
  const DOMException = global.DOMException;
  const ArrayBufferIsView = ArrayBuffer.isView;
  const AB = ArrayBuffer;
  const ObjectDefineProperty = Object.defineProperty;
  const PromiseThen = Promise.prototype.then;
  const EventTargetDispatch = EventTarget.prototype.dispatchEvent;
  const TextEncoderClass = global.TextEncoder;
  const kMaxNameBytes = 248;
  const kMaxValueBytes = 512;
  const kBase = '-0000-1000-8000-00805f9b34fb';
  const kUuidPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

  const SERVICES = {
    generic_access: 0x1800, generic_attribute: 0x1801, immediate_alert: 0x1802,
    link_loss: 0x1803, tx_power: 0x1804, current_time: 0x1805, glucose: 0x1808,
    health_thermometer: 0x1809, device_information: 0x180a, heart_rate: 0x180d,
    phone_alert_status: 0x180e, battery_service: 0x180f, blood_pressure: 0x1810,
    alert_notification: 0x1811, human_interface_device: 0x1812, scan_parameters: 0x1813,
    running_speed_and_cadence: 0x1814, automation_io: 0x1815,
    cycling_speed_and_cadence: 0x1816, cycling_power: 0x1818,
    location_and_navigation: 0x1819, environmental_sensing: 0x181a,
    body_composition: 0x181b, user_data: 0x181c, weight_scale: 0x181d,
    bond_management: 0x181e,
  };
  const CHARACTERISTICS = {
    'gap.device_name': 0x2a00, 'gap.appearance': 0x2a01, alert_level: 0x2a06,
    tx_power_level: 0x2a07, battery_level: 0x2a19, temperature_measurement: 0x2a1c,
    model_number_string: 0x2a24, serial_number_string: 0x2a25,
    firmware_revision_string: 0x2a26, hardware_revision_string: 0x2a27,
    software_revision_string: 0x2a28, manufacturer_name_string: 0x2a29,
    current_time: 0x2a2b, heart_rate_measurement: 0x2a37, body_sensor_location: 0x2a38,
    heart_rate_control_point: 0x2a39, temperature: 0x2a6e, humidity: 0x2a6f,
  };
  const DESCRIPTORS = {
    gatt_characteristic_extended_properties: 0x2900, gatt_characteristic_user_description: 0x2901,
    gatt_client_characteristic_configuration: 0x2902,
    gatt_server_characteristic_configuration: 0x2903,
  };

  // The browser's results (WebBluetoothResult) as the web's errors.
  const kDisconnected = 'GATT Server is disconnected. Cannot perform GATT operations. ' +
    '(Re)connect first with `device.gatt.connect`.';
  const RESULTS = [
    null,
    ['NotFoundError', 'User cancelled the requestDevice() chooser.'],
    ['NotFoundError', 'Bluetooth adapter not available.'],
    ['NetworkError', 'Bluetooth Device is no longer in range.'],
    ['NetworkError', 'Connection failed for unknown reason.'],
    ['NetworkError', 'Authentication failed.'],
    ['NetworkError', kDisconnected],
    ['SecurityError', "Origin is not allowed to access the service. Tip: Add the service " +
      "UUID to 'optionalServices' in requestDevice() options."],
    ['NotFoundError', 'No Services found in device.'],
    ['NotFoundError', 'No Services matching UUID %s found in Device.'],
    ['NotFoundError', 'No Characteristics found in service.'],
    ['NotFoundError', 'No Characteristics matching UUID %s found in Service.'],
    ['NotSupportedError', 'GATT operation not permitted.'],
    ['NotSupportedError', 'GATT operation failed for unknown reason.'],
    ['NotFoundError', 'Web Bluetooth is not available.'],
    ['NotFoundError', 'No Descriptors found in Characteristic.'],
    ['NotFoundError', 'No Descriptors matching UUID %s found in Characteristic.'],
  ];

  function fail(name, message) { return new DOMException(message, name); }
  function failure(result, uuid) {
    const entry = RESULTS[result] || RESULTS[13];
    return fail(entry[0], entry[1].replace('%s', uuid || ''));
  }
  function call(fn, ...args) { return new Promise((resolve) => fn(...args, (...r) => resolve(r))); }
  function then(promise, onFulfilled, onRejected) {
    return PromiseThen.call(promise, onFulfilled, onRejected);
  }

)bluetoothjs", kEventHandlerScript, R"bluetoothjs(
  function canonicalUUID(alias) {
    const n = Number(alias) >>> 0;
    return ('00000000' + n.toString(16)).slice(-8) + kBase;
  }
  function resolveUUID(name, table, kind, method) {
    if (typeof name === 'number') return canonicalUUID(name);
    const text = String(name);
    if (kUuidPattern.test(text)) return text;
    if (Object.prototype.hasOwnProperty.call(table, text)) return canonicalUUID(table[text]);
    throw new TypeError("Failed to execute '" + method + "' on 'BluetoothUUID': Invalid " + kind +
      " name: '" + text + "'. It must be a valid UUID alias (e.g. 0x1234), UUID (lowercase hex " +
      "characters e.g. '00001234-0000-1000-8000-00805f9b34fb'), or recognized standard name.");
  }
  const BluetoothUUID = {
    getService(name) { return resolveUUID(name, SERVICES, 'Service', 'getService'); },
    getCharacteristic(name) {
      return resolveUUID(name, CHARACTERISTICS, 'Characteristic', 'getCharacteristic');
    },
    getDescriptor(name) { return resolveUUID(name, DESCRIPTORS, 'Descriptor', 'getDescriptor'); },
    canonicalUUID,
  };

  function byteLength(text) {
    return TextEncoderClass ? new TextEncoderClass().encode(text).length : text.length;
  }

  // Bytes of a BufferSource, copied, or null.
  function bytesOf(value) {
    if (ArrayBufferIsView(value))
      return new Uint8Array(value.buffer.slice(value.byteOffset, value.byteOffset + value.byteLength));
    if (value instanceof AB) return new Uint8Array(value.slice(0));
    return null;
  }

  let making = false;
  function make(cls, ...args) {
    making = true;
    try { return new cls(...args); } finally { making = false; }
  }
  function guard() { if (!making) throw new TypeError('Illegal constructor'); }

  const records = new WeakMap();
  function record(object) {
    const r = records.get(object);
    if (!r) throw new TypeError('Illegal invocation');
    return r;
  }
  function rejecting(fn) {
    return function (...args) {
      try { return fn.apply(this, args); } catch (e) { return Promise.reject(e); }
    };
  }

  const devices = new Map();          // device id -> BluetoothDevice
  const characteristics = new Map();  // characteristic id -> BluetoothRemoteGATTCharacteristic

  function deviceFor(info) {
    let device = devices.get(info.id);
    if (!device) {
      device = make(BluetoothDevice);
      const r = { id: info.id, name: info.name, server: null };
      records.set(device, r);
      r.server = make(BluetoothRemoteGATTServer);
      records.set(r.server, { device, connected: false, attempt: 0, connecting: null,
        services: new Map() });
      devices.set(info.id, device);
    } else if (info.name !== undefined) {
      record(device).name = info.name;
    }
    return device;
  }

  // The server's objects stand for one connection: a new one gets new ids.
  function dropAttributes(server) {
    const s = record(server);
    for (const service of s.services.values()) {
      for (const c of record(service).characteristics.values())
        characteristics.delete(record(c).id);
    }
    s.services = new Map();
  }

  function disconnected(device) {
    const server = record(device).server;
    const s = record(server);
    if (!s.connected) return;
    s.connected = false;
    s.attempt++;
    dropAttributes(server);
    EventTargetDispatch.call(device, new Event('gattserverdisconnected', { bubbles: true }));
  }

  class BluetoothDevice extends EventTarget {
    constructor() { guard(); super(); }
    get id() { return record(this).id; }
    get name() { const n = record(this).name; return n === undefined ? undefined : n; }
    get gatt() { return record(this).server; }
    get watchingAdvertisements() { record(this); return false; }
  }
  // The page gives the device back: disconnected, it is no longer the
  // page's (a new request may give it again, as a new object).
  BluetoothDevice.prototype.forget = rejecting(function forget() {
    const r = record(this);
    if (r.forgotten) return Promise.resolve();
    r.forgotten = true;
    const s = record(r.server);
    s.attempt++;
    s.connecting = null;
    disconnected(this);
    devices.delete(r.id);
    return then(call(native.forget, r.id), () => undefined);
  });
  defineHandler(BluetoothDevice, 'gattserverdisconnected');

  class BluetoothRemoteGATTServer {
    constructor() { guard(); }
    get device() { return record(this).device; }
    get connected() { return record(this).connected; }
  }
  BluetoothRemoteGATTServer.prototype.connect = rejecting(function connect() {
    const s = record(this);
    if (record(s.device).forgotten)
      throw fail('NetworkError', 'The device was forgotten; request it again.');
    // Calls while one is under way share its outcome.
    if (s.connecting) return s.connecting;
    const id = record(s.device).id;
    const attempt = ++s.attempt;
    const done = () => { if (s.attempt === attempt) s.connecting = null; };
    s.connecting = then(call(native.connect, id), ([result]) => {
      done();
      // A disconnect() meanwhile wins.
      if (s.attempt !== attempt)
        throw fail('AbortError', 'Connection is aborted.');
      if (result !== 0) throw failure(result);
      s.connected = true;
      return this;
    });
    return s.connecting;
  });
  BluetoothRemoteGATTServer.prototype.disconnect = function disconnect() {
    const s = record(this);
    const device = s.device;
    // Forgetting disconnected it for good: the browser knows it no more.
    if (record(device).forgotten) return;
    s.attempt++;
    s.connecting = null;
    native.disconnect(record(device).id);
    if (!s.connected) return;
    // disconnected() bumps the attempt once more; the call above already
    // aborted any connect under way.
    disconnected(device);
  };
  function getServices(server, service, single, method) {
    const s = record(server);
    const prefix = "Failed to execute '" + method + "' on 'BluetoothRemoteGATTServer': ";
    const uuid = service === undefined ? null : BluetoothUUID.getService(service);
    if (!s.connected)
      throw fail('NetworkError', 'GATT Server is disconnected. Cannot retrieve services. ' +
        '(Re)connect first with `device.gatt.connect`.');
    const attempt = s.attempt;
    return then(call(native.getPrimaryServices, record(s.device).id, single, uuid),
      ([result, list]) => {
        if (s.attempt !== attempt || !s.connected)
          throw fail('NetworkError', kDisconnected);
        if (result !== 0) throw failure(result, uuid);
        const out = list.map((info) => {
          let object = s.services.get(info.id);
          if (!object) {
            object = make(BluetoothRemoteGATTService);
            records.set(object, { id: info.id, uuid: info.uuid, device: s.device, server,
              characteristics: new Map() });
            s.services.set(info.id, object);
          }
          return object;
        });
        return single ? out[0] : out;
      });
  }
  BluetoothRemoteGATTServer.prototype.getPrimaryService = rejecting(function getPrimaryService(service) {
    if (arguments.length < 1)
      throw new TypeError("Failed to execute 'getPrimaryService' on 'BluetoothRemoteGATTServer': " +
        '1 argument required, but only 0 present.');
    return getServices(this, service, true, 'getPrimaryService');
  });
  BluetoothRemoteGATTServer.prototype.getPrimaryServices = rejecting(function getPrimaryServices(service) {
    return getServices(this, service, false, 'getPrimaryServices');
  });

  class BluetoothRemoteGATTService {
    constructor() { guard(); }
    get uuid() { return record(this).uuid; }
    get isPrimary() { record(this); return true; }
    get device() { return record(this).device; }
  }
  function getCharacteristics(service, characteristic, single) {
    const r = record(service);
    const uuid = characteristic === undefined ? null : BluetoothUUID.getCharacteristic(characteristic);
    const s = record(r.server);
    if (!s.connected) throw fail('NetworkError', kDisconnected);
    const attempt = s.attempt;
    return then(call(native.getCharacteristics, r.id, single, uuid), ([result, list]) => {
      if (s.attempt !== attempt || !s.connected) throw fail('NetworkError', kDisconnected);
      if (result !== 0) throw failure(result, uuid);
      const out = list.map((info) => {
        let object = r.characteristics.get(info.id);
        if (!object) {
          object = make(BluetoothRemoteGATTCharacteristic);
          const properties = make(BluetoothCharacteristicProperties);
          records.set(properties, { bits: info.properties });
          records.set(object, { id: info.id, uuid: info.uuid, service, server: r.server,
            properties, value: null });
          r.characteristics.set(info.id, object);
          characteristics.set(info.id, object);
        }
        return object;
      });
      return single ? out[0] : out;
    });
  }
  BluetoothRemoteGATTService.prototype.getCharacteristic = rejecting(function getCharacteristic(c) {
    if (arguments.length < 1)
      throw new TypeError("Failed to execute 'getCharacteristic' on 'BluetoothRemoteGATTService': " +
        '1 argument required, but only 0 present.');
    return getCharacteristics(this, c, true);
  });
  BluetoothRemoteGATTService.prototype.getCharacteristics = rejecting(function getCharacteristics_(c) {
    return getCharacteristics(this, c, false);
  });

  const PROPERTY_BITS = {
    broadcast: 1, read: 2, writeWithoutResponse: 4, write: 8, notify: 16, indicate: 32,
    authenticatedSignedWrites: 64, reliableWrite: 128, writableAuxiliaries: 256,
  };
  class BluetoothCharacteristicProperties {
    constructor() { guard(); }
  }
  for (const name of Object.keys(PROPERTY_BITS)) {
    ObjectDefineProperty(BluetoothCharacteristicProperties.prototype, name, {
      configurable: true, enumerable: true,
      get() { return (record(this).bits & PROPERTY_BITS[name]) !== 0; },
    });
  }

  class BluetoothRemoteGATTCharacteristic extends EventTarget {
    constructor() { guard(); super(); }
    get service() { return record(this).service; }
    get uuid() { return record(this).uuid; }
    get properties() { return record(this).properties; }
    get value() { return record(this).value; }
  }
  defineHandler(BluetoothRemoteGATTCharacteristic, 'characteristicvaluechanged');

  function connectedServer(r) {
    const s = record(r.server);
    if (!s.connected) throw fail('NetworkError', kDisconnected);
    return s;
  }
  function setValue(characteristic, bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    record(characteristic).value = view;
    EventTargetDispatch.call(characteristic,
      new Event('characteristicvaluechanged', { bubbles: true }));
    return view;
  }
  const proto = BluetoothRemoteGATTCharacteristic.prototype;
  proto.readValue = rejecting(function readValue() {
    const r = record(this);
    const s = connectedServer(r);
    const attempt = s.attempt;
    return then(call(native.readValue, r.id), ([result, bytes]) => {
      if (s.attempt !== attempt || !s.connected) throw fail('NetworkError', kDisconnected);
      if (result !== 0) throw failure(result);
      return setValue(this, bytes);
    });
  });
  function write(characteristic, value, type, method) {
    const r = record(characteristic);
    const bytes = bytesOf(value);
    if (!bytes)
      throw new TypeError("Failed to execute '" + method + "' on 'BluetoothRemoteGATTCharacteristic': " +
        "The provided value is not of type '(ArrayBuffer or ArrayBufferView)'.");
    if (bytes.length > kMaxValueBytes)
      throw fail('InvalidModificationError', "Value can't exceed 512 bytes.");
    const s = connectedServer(r);
    const attempt = s.attempt;
    return then(call(native.writeValue, r.id, bytes, type), ([result]) => {
      if (s.attempt !== attempt || !s.connected) throw fail('NetworkError', kDisconnected);
      if (result !== 0) throw failure(result);
      return undefined;
    });
  }
  proto.writeValue = rejecting(function writeValue(value) { return write(this, value, 2, 'writeValue'); });
  proto.writeValueWithResponse = rejecting(function writeValueWithResponse(value) {
    return write(this, value, 0, 'writeValueWithResponse');
  });
  proto.writeValueWithoutResponse = rejecting(function writeValueWithoutResponse(value) {
    return write(this, value, 1, 'writeValueWithoutResponse');
  });
  proto.startNotifications = rejecting(function startNotifications() {
    const r = record(this);
    const s = connectedServer(r);
    const attempt = s.attempt;
    return then(call(native.startNotifications, r.id), ([result]) => {
      if (s.attempt !== attempt || !s.connected) throw fail('NetworkError', kDisconnected);
      if (result !== 0) throw failure(result);
      return this;
    });
  });
  proto.stopNotifications = rejecting(function stopNotifications() {
    const r = record(this);
    connectedServer(r);
    return then(call(native.stopNotifications, r.id), () => this);
  });

  function getDescriptors(characteristic, descriptor, single) {
    const r = record(characteristic);
    const uuid = descriptor === undefined ? null : BluetoothUUID.getDescriptor(descriptor);
    const s = connectedServer(r);
    const attempt = s.attempt;
    return then(call(native.getDescriptors, r.id, single, uuid), ([result, list]) => {
      if (s.attempt !== attempt || !s.connected) throw fail('NetworkError', kDisconnected);
      if (result !== 0) throw failure(result, uuid);
      if (!r.descriptors) r.descriptors = new Map();
      const out = list.map((info) => {
        let object = r.descriptors.get(info.id);
        if (!object) {
          object = make(BluetoothRemoteGATTDescriptor);
          records.set(object, { id: info.id, uuid: info.uuid, characteristic, server: r.server,
            value: null });
          r.descriptors.set(info.id, object);
        }
        return object;
      });
      return single ? out[0] : out;
    });
  }
  proto.getDescriptor = rejecting(function getDescriptor(d) {
    if (arguments.length < 1)
      throw new TypeError("Failed to execute 'getDescriptor' on 'BluetoothRemoteGATTCharacteristic': " +
        '1 argument required, but only 0 present.');
    return getDescriptors(this, d, true);
  });
  proto.getDescriptors = rejecting(function getDescriptors_(d) { return getDescriptors(this, d, false); });

  class BluetoothRemoteGATTDescriptor {
    constructor() { guard(); }
    get characteristic() { return record(this).characteristic; }
    get uuid() { return record(this).uuid; }
    get value() { return record(this).value; }
  }
  BluetoothRemoteGATTDescriptor.prototype.readValue = rejecting(function readValue() {
    const r = record(this);
    const s = connectedServer(r);
    const attempt = s.attempt;
    return then(call(native.readDescriptor, r.id), ([result, bytes]) => {
      if (s.attempt !== attempt || !s.connected) throw fail('NetworkError', kDisconnected);
      if (result !== 0) throw failure(result);
      return (r.value = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength));
    });
  });
  BluetoothRemoteGATTDescriptor.prototype.writeValue = rejecting(function writeValue(value) {
    const r = record(this);
    const bytes = bytesOf(value);
    if (!bytes)
      throw new TypeError("Failed to execute 'writeValue' on 'BluetoothRemoteGATTDescriptor': " +
        "The provided value is not of type '(ArrayBuffer or ArrayBufferView)'.");
    if (bytes.length > kMaxValueBytes)
      throw fail('InvalidModificationError', "Value can't exceed 512 bytes.");
    const s = connectedServer(r);
    const attempt = s.attempt;
    return then(call(native.writeDescriptor, r.id, bytes), ([result]) => {
      if (s.attempt !== attempt || !s.connected) throw fail('NetworkError', kDisconnected);
      if (result !== 0) throw failure(result);
      r.value = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      return undefined;
    });
  });

  class Bluetooth extends EventTarget {
    constructor() { guard(); super(); }
    getAvailability() {
      return then(call(native.getAvailability), ([available]) => available);
    }
    getDevices() {
      return then(call(native.getDevices), ([list]) => list.map(deviceFor));
    }
  }
  Bluetooth.prototype.requestDevice = rejecting(function requestDevice(options) {
    const prefix = "Failed to execute 'requestDevice' on 'Bluetooth': ";
    if (options === undefined || options === null) options = {};
    if (typeof options !== 'object')
      throw new TypeError(prefix + "The provided value is not of type 'RequestDeviceOptions'.");
    const acceptAll = !!options.acceptAllDevices;
    const given = options.filters;
    if ((given !== undefined) === acceptAll)
      throw new TypeError(prefix + "Either 'filters' should be present or 'acceptAllDevices' " +
        'should be true, but not both.');
    const filters = [];
    if (given !== undefined) {
      if (given === null || typeof given !== 'object' || typeof given[Symbol.iterator] !== 'function')
        throw new TypeError(prefix + 'The provided value cannot be converted to a sequence.');
      for (const filter of given) {
        const f = filter || {};
        const entry = { services: [] };
        if (f.services === undefined && f.name === undefined && f.namePrefix === undefined)
          throw new TypeError(prefix + 'A filter must restrict the devices in some way.');
        if (f.services !== undefined) {
          if (f.services === null || typeof f.services[Symbol.iterator] !== 'function')
            throw new TypeError(prefix + 'The provided value cannot be converted to a sequence.');
          for (const s of f.services) entry.services.push(BluetoothUUID.getService(s));
          if (entry.services.length === 0)
            throw new TypeError(prefix + "'services', if present, must contain at least one service.");
        }
        if (f.name !== undefined) {
          entry.name = String(f.name);
          if (byteLength(entry.name) > kMaxNameBytes)
            throw new TypeError(prefix + "A device name can't be longer than 248 bytes.");
        }
        if (f.namePrefix !== undefined) {
          entry.namePrefix = String(f.namePrefix);
          if (entry.namePrefix.length === 0)
            throw new TypeError(prefix + "'namePrefix', if present, must be non-empty.");
          if (byteLength(entry.namePrefix) > kMaxNameBytes)
            throw new TypeError(prefix + "A device name can't be longer than 248 bytes.");
        }
        filters.push(entry);
      }
      if (filters.length === 0)
        throw new TypeError(prefix + "'filters' member must be non-empty to find any devices.");
    }
    const optionalServices = [];
    if (options.optionalServices !== undefined) {
      const list = options.optionalServices;
      if (list === null || typeof list !== 'object' || typeof list[Symbol.iterator] !== 'function')
        throw new TypeError(prefix + 'The provided value cannot be converted to a sequence.');
      for (const s of list) optionalServices.push(BluetoothUUID.getService(s));
    }
    // A chooser is for a person using the page, not for a page asking on
    // its own again and again.
    if (!native.hasUserActivation())
      throw fail('SecurityError', prefix + 'Must be handling a user gesture to show a permission request.');
    const request = { filters: acceptAll ? [] : filters, optionalServices,
      acceptAllDevices: acceptAll };
    return then(call(native.requestDevice, request), ([result, info]) => {
      if (result !== 0 || !info) throw failure(result || 1);
      return deviceFor(info);
    });
  });

  const bluetooth = make(Bluetooth);
  records.set(bluetooth, {});

  native.listen((kind, id, bytes) => {
    if (kind === 'disconnected') {
      const device = devices.get(id);
      if (device) disconnected(device);
    } else if (kind === 'value') {
      const characteristic = characteristics.get(id);
      if (characteristic) setValue(characteristic, bytes);
    }
  });

  for (const cls of [Bluetooth, BluetoothDevice, BluetoothRemoteGATTServer, BluetoothRemoteGATTService,
    BluetoothRemoteGATTCharacteristic, BluetoothRemoteGATTDescriptor]) {
    for (const name of Object.getOwnPropertyNames(cls.prototype)) {
      if (name === 'constructor') continue;
      const descriptor = Object.getOwnPropertyDescriptor(cls.prototype, name);
      descriptor.enumerable = true;
      ObjectDefineProperty(cls.prototype, name, descriptor);
    }
  }

  return { Bluetooth, BluetoothDevice, BluetoothRemoteGATTServer, BluetoothRemoteGATTService,
    BluetoothRemoteGATTCharacteristic, BluetoothRemoteGATTDescriptor, BluetoothCharacteristicProperties,
    BluetoothUUID, bluetooth };
})
)bluetoothjs");

}  // namespace

// The pointer stays valid for the whole run, because kSource is a constant at namespace scope and
// is never freed. The text is a function expression in parentheses that is not called here:
// evaluating it only yields the function, which still has to be called with `native` and `global`
// to create the classes and start listening.
const char* const kBluetoothScript = kSource.data();

}  // namespace blink
