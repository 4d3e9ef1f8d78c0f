// The script half of the WebUSB API, run once in each window context that
// uses it.
#include "blink/renderer/modules/usb/usb_script.h"

#include "blink/renderer/modules/device_script.h"

namespace blink {

namespace {

// The literals and kEventHandlerScript are joined at compile time into one function expression, so
// the middle piece shares the scope of the code around it. Object state sits in WeakMaps, and slot
// throws for an object that was never registered. Device methods go through run, which turns
// throws into rejections and sets s.arity; ask must be called in the same turn, before another
// call overwrites it. gone replaces the pending set before rejecting, so a late native answer
// finds no entry and is dropped. Isochronous input views advance by requested length: with packets
// of 64 and 10 bytes received in the first, the second starts at 64.
constexpr auto kSource = JoinScript(R"usbjs(
// navigator.usb and its devices. A device is known to the page by the guid
// the browser gave it; every call on it is checked here against what the
// page knows of the device (the browser checks the same and ends a
// renderer that skips this). Built-ins are taken at start so that a page
// that replaces them breaks only itself.
(function (native, global) {
  'use strict';
  const { TypeError, Promise, WeakMap, Map, Set, Object, Number, DataView, Symbol, String } = global;
  const floor = global.Math.floor;
  const isFinite = Number.isFinite;
  const EventTarget = global.EventTarget;
  const Event = global.Event;
  const DOMException = global.DOMException;
  const isView = ArrayBuffer.isView;
  const AB = ArrayBuffer;
  const ObjectDefineProperty = Object.defineProperty;
  const ObjectFreeze = Object.freeze;
  const PromiseThen = Promise.prototype.then;
  const ArrayMap = global.Array.prototype.map;
  const ArrayFind = global.Array.prototype.find;
  function arrayMap(list, fn) { return ArrayMap.call(list, fn); }
  function arrayFind(list, fn) { return ArrayFind.call(list, fn); }
  const EventTargetDispatch = EventTarget.prototype.dispatchEvent;
  // The most one transfer moves.
  const kMaxTransferLength = 16 * 1024 * 1024;

  function fail(name, message) { return new DOMException(message, name); }
  function then(promise, onFulfilled, onRejected) {
    return PromiseThen.call(promise, onFulfilled, onRejected);
  }

)usbjs", kEventHandlerScript, R"usbjs(
  let making = false;
  function make(cls, ...args) {
    making = true;
    try { return new cls(...args); } finally { making = false; }
  }
  const slots = new WeakMap();
  function slot(object) {
    const s = slots.get(object);
    if (!s) throw new TypeError('Illegal invocation');
    return s;
  }

  // [EnforceRange] integers, as the web's bindings check them.
  function integer(value, max, typeName, prefix) {
    const n = Number(value);
    if (!isFinite(n) || n < 0 || n > max)
      throw new TypeError(prefix + "Value is outside the '" + typeName + "' value range.");
    return floor(n);
  }
  const octet = (v, p) => integer(v, 0xFF, 'octet', p);
  const ushort = (v, p) => integer(v, 0xFFFF, 'unsigned short', p);
  const ulong = (v, p) => integer(v, 0xFFFFFFFF, 'unsigned long', p);
  function enumOf(value, allowed, typeName, prefix) {
    const s = String(value);
    for (const a of allowed) if (a === s) return s;
    throw new TypeError(prefix + "The provided value '" + s + "' is not a valid enum value of type " + typeName + '.');
  }
  function bytesOf(data, prefix, index) {
    if (!isView(data) && !(data instanceof AB))
      throw new TypeError(prefix + 'parameter ' + index + " is not of type '(ArrayBuffer or ArrayBufferView)'.");
    return data;
  }

  class USBEndpoint {
    constructor() { if (!making) throw new TypeError('Illegal constructor'); }
    get endpointNumber() { return slot(this).endpointNumber; }
    get direction() { return slot(this).direction; }
    get type() { return slot(this).type; }
    get packetSize() { return slot(this).packetSize; }
  }
  class USBAlternateInterface {
    constructor() { if (!making) throw new TypeError('Illegal constructor'); }
    get alternateSetting() { return slot(this).info.alternateSetting; }
    get interfaceClass() { return slot(this).info.interfaceClass; }
    get interfaceSubclass() { return slot(this).info.interfaceSubclass; }
    get interfaceProtocol() { return slot(this).info.interfaceProtocol; }
    get interfaceName() { return null; }
    get endpoints() { return slot(this).endpoints; }
  }
  class USBInterface {
    constructor() { if (!making) throw new TypeError('Illegal constructor'); }
    get interfaceNumber() { return slot(this).info.interfaceNumber; }
    get alternate() {
      const s = slot(this);
      const setting = s.device.claimed.get(s.info.interfaceNumber);
      return arrayFind(s.alternates, (a) => slot(a).info.alternateSetting === (setting || 0)) ||
          s.alternates[0] || null;
    }
    get alternates() { return slot(this).alternates; }
    get claimed() { return slot(this).device.claimed.has(slot(this).info.interfaceNumber); }
  }
  class USBConfiguration {
    constructor() { if (!making) throw new TypeError('Illegal constructor'); }
    get configurationValue() { return slot(this).info.configurationValue; }
    get configurationName() { return null; }
    get interfaces() { return slot(this).interfaces; }
  }

  function endpointOf(info) {
    const e = make(USBEndpoint);
    slots.set(e, { endpointNumber: info.endpointNumber, direction: info.direction, type: info.type,
      packetSize: info.packetSize });
    return e;
  }
  function configurationOf(info, device) {
    const c = make(USBConfiguration);
    const interfaces = ObjectFreeze(arrayMap(info.interfaces, (i) => {
      const object = make(USBInterface);
      const alternates = ObjectFreeze(arrayMap(i.alternates, (a) => {
        const alt = make(USBAlternateInterface);
        slots.set(alt, { info: a, endpoints: ObjectFreeze(arrayMap(a.endpoints, endpointOf)) });
        return alt;
      }));
      slots.set(object, { info: i, alternates, device });
      return object;
    }));
    slots.set(c, { info, interfaces });
    return c;
  }

  const results = new WeakMap();
  class USBInTransferResult {
    constructor(status, data) {
      const prefix = "Failed to construct 'USBInTransferResult': ";
      status = enumOf(status, ['ok', 'stall', 'babble'], 'USBTransferStatus', prefix);
      if (data !== undefined && data !== null && !(data instanceof DataView))
        throw new TypeError(prefix + "parameter 2 is not of type 'DataView'.");
      results.set(this, { status, data: data === undefined ? null : data });
    }
    get status() { const r = results.get(this); if (!r) throw new TypeError('Illegal invocation'); return r.status; }
    get data() { const r = results.get(this); if (!r) throw new TypeError('Illegal invocation'); return r.data; }
  }
  class USBOutTransferResult {
    constructor(status, bytesWritten) {
      const prefix = "Failed to construct 'USBOutTransferResult': ";
      status = enumOf(status, ['ok', 'stall', 'babble'], 'USBTransferStatus', prefix);
      results.set(this, { status, bytesWritten: bytesWritten === undefined ? 0 : ulong(bytesWritten, prefix) });
    }
    get status() { const r = results.get(this); if (!r) throw new TypeError('Illegal invocation'); return r.status; }
    get bytesWritten() { const r = results.get(this); if (!r) throw new TypeError('Illegal invocation'); return r.bytesWritten; }
  }

  function resultSlot(object) {
    const r = results.get(object);
    if (!r) throw new TypeError('Illegal invocation');
    return r;
  }
  class USBIsochronousInTransferPacket {
    constructor(status, data) {
      const prefix = "Failed to construct 'USBIsochronousInTransferPacket': ";
      status = enumOf(status, ['ok', 'stall', 'babble'], 'USBTransferStatus', prefix);
      if (data !== undefined && data !== null && !(data instanceof DataView))
        throw new TypeError(prefix + "parameter 2 is not of type 'DataView'.");
      results.set(this, { status, data: data === undefined ? null : data });
    }
    get status() { return resultSlot(this).status; }
    get data() { return resultSlot(this).data; }
  }
  class USBIsochronousInTransferResult {
    constructor(packets, data) {
      results.set(this, { packets: ObjectFreeze([...packets]), data: data === undefined ? null : data });
    }
    get data() { return resultSlot(this).data; }
    get packets() { return resultSlot(this).packets; }
  }
  class USBIsochronousOutTransferPacket {
    constructor(status, bytesWritten) {
      const prefix = "Failed to construct 'USBIsochronousOutTransferPacket': ";
      status = enumOf(status, ['ok', 'stall', 'babble'], 'USBTransferStatus', prefix);
      results.set(this, { status, bytesWritten: bytesWritten === undefined ? 0 : ulong(bytesWritten, prefix) });
    }
    get status() { return resultSlot(this).status; }
    get bytesWritten() { return resultSlot(this).bytesWritten; }
  }
  class USBIsochronousOutTransferResult {
    constructor(packets) { results.set(this, { packets: ObjectFreeze([...packets]) }); }
    get packets() { return resultSlot(this).packets; }
  }

  const eventDevices = new WeakMap();
  class USBConnectionEvent extends Event {
    constructor(type, init) {
      if (init === undefined || init === null || typeof init !== 'object' || !slots.has(init.device) ||
          !(init.device instanceof USBDevice))
        throw new TypeError("Failed to construct 'USBConnectionEvent': required member device is undefined.");
      super(type, init);
      eventDevices.set(this, init.device);
    }
    get device() {
      if (!eventDevices.has(this)) throw new TypeError('Illegal invocation');
      return eventDevices.get(this);
    }
  }

  // A transfer's outcome: "ok", "stall" and "babble" are results; the
  // rest are errors.
  function transferFailure(status, prefix) {
    if (status === 'disconnected') return fail('NotFoundError', prefix + 'The device was disconnected.');
    if (status === 'timeout') return fail('TimeoutError', prefix + 'The transfer timed out.');
    if (status === 'cancelled') return fail('AbortError', prefix + 'The transfer was cancelled.');
    return fail('NetworkError', prefix + 'A transfer error has occurred.');
  }
  function inResult(status, buffer, prefix) {
    if (status !== 'ok' && status !== 'stall' && status !== 'babble') throw transferFailure(status, prefix);
    return new USBInTransferResult(status, new DataView(buffer));
  }
  function outResult(status, written, prefix) {
    if (status !== 'ok' && status !== 'stall' && status !== 'babble') throw transferFailure(status, prefix);
    return new USBOutTransferResult(status, written);
  }

  const byGuid = new Map();  // guid -> USBDevice

  class USBDevice {
    constructor() { if (!making) throw new TypeError('Illegal constructor'); }
    get usbVersionMajor() { return slot(this).info.usbVersionMajor; }
    get usbVersionMinor() { return slot(this).info.usbVersionMinor; }
    get usbVersionSubminor() { return slot(this).info.usbVersionSubminor; }
    get deviceClass() { return slot(this).info.deviceClass; }
    get deviceSubclass() { return slot(this).info.deviceSubclass; }
    get deviceProtocol() { return slot(this).info.deviceProtocol; }
    get vendorId() { return slot(this).info.vendorId; }
    get productId() { return slot(this).info.productId; }
    get deviceVersionMajor() { return slot(this).info.deviceVersionMajor; }
    get deviceVersionMinor() { return slot(this).info.deviceVersionMinor; }
    get deviceVersionSubminor() { return slot(this).info.deviceVersionSubminor; }
    get manufacturerName() { return slot(this).info.manufacturerName; }
    get productName() { return slot(this).info.productName; }
    get serialNumber() { return slot(this).info.serialNumber; }
    get configuration() { return configurationFor(slot(this), slot(this).active); }
    get configurations() { return slot(this).configurations; }
    get opened() { return slot(this).opened; }

    open() {
      return run(this, 'open', (s, prefix) => {
        if (s.opened) return Promise.resolve();
        busy(s, prefix);
        if (!s.connected) throw fail('NotFoundError', prefix + 'The device was disconnected.');
        if (!s.handle) s.handle = native.connect(s.info.guid, () => gone(s));
        if (!s.handle) throw fail('NotFoundError', prefix + 'The device was disconnected.');
        s.busy = true;
        return then(ask(s, (done) => s.handle.open(done)), (result) => {
          s.busy = false;
          if (result === 'ok') { s.opened = true; return; }
          if (result === 'denied') throw fail('SecurityError', prefix + 'Access denied.');
          if (result === 'busy') throw fail('InvalidStateError', prefix + 'The device is already open.');
          throw fail('NotFoundError', prefix + 'The device was disconnected.');
        }, (e) => { s.busy = false; throw e; });
      });
    }
    close() {
      return run(this, 'close', (s, prefix) => {
        if (!s.opened) return Promise.resolve();
        busy(s, prefix);
        s.opened = false;
        s.claimed.clear();
        s.busy = true;
        // The next opening gets a connection of its own, with the protected
        // classes as they are then.
        const handle = s.handle;
        return then(ask(s, (done) => handle.close(done)), () => {
          s.busy = false;
          if (s.handle === handle) s.handle = null;
        }, () => { s.busy = false; });
      });
    }
    forget() {
      return run(this, 'forget', (s) => {
        closeHandle(s);
        s.forgotten = true;
        byGuid.delete(s.info.guid);
        return new Promise((resolve) => native.forget(s.info.guid, () => resolve()));
      });
    }
    selectConfiguration(configurationValue) {
      return run(this, 'selectConfiguration', (s, prefix) => {
        const value = octet(configurationValue, prefix);
        opened(s, prefix);
        busy(s, prefix);
        if (!arrayFind(s.info.configurations, (c) => c.configurationValue === value))
          throw fail('NotFoundError', prefix + 'The configuration value provided is not supported by the device.');
        if (s.claimed.size)
          throw fail('InvalidStateError', prefix + 'The device has claimed interfaces; release them first.');
        s.busy = true;
        return then(ask(s, (done) => s.handle.selectConfiguration(value, done)), (ok) => {
          s.busy = false;
          if (!ok) throw fail('NetworkError', prefix + 'Unable to set device configuration.');
          s.active = value;
        }, (e) => { s.busy = false; throw e; });
      });
    }
    claimInterface(interfaceNumber) {
      return run(this, 'claimInterface', (s, prefix) => {
        const number = octet(interfaceNumber, prefix);
        const i = interfaceInfo(s, number, prefix);
        if (s.claimed.has(number)) return Promise.resolve();
        if (s.claiming.has(number))
          throw fail('InvalidStateError', prefix + 'An operation that changes interface state is in progress.');
        s.claiming.add(number);
        return then(ask(s, (done) => s.handle.claimInterface(i.interfaceNumber, done)), (result) => {
          s.claiming.delete(number);
          if (result === 'protected')
            throw fail('SecurityError', prefix + 'The requested interface implements a protected class.');
          if (result !== 'ok') throw fail('NetworkError', prefix + 'Unable to claim interface.');
          if (s.opened) s.claimed.set(number, 0);
        }, (e) => { s.claiming.delete(number); throw e; });
      });
    }
    releaseInterface(interfaceNumber) {
      return run(this, 'releaseInterface', (s, prefix) => {
        const number = octet(interfaceNumber, prefix);
        interfaceInfo(s, number, prefix);
        if (!s.claimed.has(number)) return Promise.resolve();
        s.claimed.delete(number);
        return then(ask(s, (done) => s.handle.releaseInterface(number, done)), (ok) => {
          if (!ok) throw fail('NetworkError', prefix + 'Unable to release interface.');
        });
      });
    }
    selectAlternateInterface(interfaceNumber, alternateSetting) {
      return run(this, 'selectAlternateInterface', (s, prefix) => {
        const number = octet(interfaceNumber, prefix);
        const setting = octet(alternateSetting, prefix);
        const i = interfaceInfo(s, number, prefix);
        if (!s.claimed.has(number)) throw fail('InvalidStateError', prefix + 'The interface is not claimed.');
        if (!arrayFind(i.alternates, (a) => a.alternateSetting === setting))
          throw fail('NotFoundError', prefix + 'The alternate setting provided is not supported by the device in its current configuration.');
        return then(ask(s, (done) => s.handle.selectAlternateInterface(number, setting, done)), (ok) => {
          if (!ok) throw fail('NetworkError', prefix + 'Unable to set device interface.');
          if (s.claimed.has(number)) s.claimed.set(number, setting);
        });
      });
    }
    reset() {
      return run(this, 'reset', (s, prefix) => {
        opened(s, prefix);
        return then(ask(s, (done) => s.handle.reset(done)), (ok) => {
          if (!ok) throw fail('NetworkError', prefix + 'Unable to reset the device.');
        });
      });
    }
    clearHalt(direction, endpointNumber) {
      return run(this, 'clearHalt', (s, prefix) => {
        direction = enumOf(direction, ['in', 'out'], 'USBDirection', prefix);
        const number = octet(endpointNumber, prefix);
        endpoint(s, direction, number, prefix);
        return then(ask(s, (done) => s.handle.clearHalt(direction === 'in', number, done)), (ok) => {
          if (!ok) throw fail('NetworkError', prefix + 'Unable to clear endpoint.');
        });
      });
    }
    controlTransferIn(setup, length) {
      return run(this, 'controlTransferIn', (s, prefix) => {
        const params = setupOf(setup, prefix);
        const n = ushort(length, prefix);
        controlAllowed(s, params, prefix);
        return then(ask(s, (done) => s.handle.controlTransferIn(params, n, done)),
          ([status, buffer]) => inResult(status, buffer, prefix));
      }, 2);
    }
    controlTransferOut(setup, data) {
      return run(this, 'controlTransferOut', (s, prefix) => {
        const params = setupOf(setup, prefix);
        if (data === undefined) data = new AB(0);
        bytesOf(data, prefix, 2);
        if (data.byteLength > 0xFFFF)
          throw fail('DataError', prefix + 'The data is longer than a control transfer carries.');
        controlAllowed(s, params, prefix);
        return then(ask(s, (done) => s.handle.controlTransferOut(params, data, done)),
          ([status, written]) => outResult(status, written, prefix));
      }, 2);
    }
    transferIn(endpointNumber, length) {
      return run(this, 'transferIn', (s, prefix) => {
        const number = octet(endpointNumber, prefix);
        const n = ulong(length, prefix);
        const e = endpoint(s, 'in', number, prefix);
        genericEndpoint(e, prefix);
        if (n > kMaxTransferLength)
          throw fail('DataError', prefix + 'The requested length exceeds the maximum transfer size.');
        return then(ask(s, (done) => s.handle.transferIn(number, n, done)),
          ([status, buffer]) => inResult(status, buffer, prefix));
      }, 2);
    }
    transferOut(endpointNumber, data) {
      return run(this, 'transferOut', (s, prefix) => {
        const number = octet(endpointNumber, prefix);
        bytesOf(data, prefix, 2);
        const e = endpoint(s, 'out', number, prefix);
        genericEndpoint(e, prefix);
        if (data.byteLength > kMaxTransferLength)
          throw fail('DataError', prefix + 'The data exceeds the maximum transfer size.');
        return then(ask(s, (done) => s.handle.transferOut(number, data, done)),
          ([status, written]) => outResult(status, written, prefix));
      }, 2);
    }
    isochronousTransferIn(endpointNumber, packetLengths) {
      return run(this, 'isochronousTransferIn', (s, prefix) => {
        const number = octet(endpointNumber, prefix);
        const lengths = packetLengthsOf(packetLengths, prefix);
        isochronousEndpoint(endpoint(s, 'in', number, prefix), prefix);
        return then(ask(s, (done) => s.handle.isochronousTransferIn(number, lengths, done)),
          ([buffer, packets]) => {
            let offset = 0;
            const list = arrayMap(packets, ([status, length, transferred]) => {
              if (status !== 'ok' && status !== 'stall' && status !== 'babble') throw transferFailure(status, prefix);
              const packet = new USBIsochronousInTransferPacket(status, new DataView(buffer, offset, transferred));
              offset += length;
              return packet;
            });
            return new USBIsochronousInTransferResult(list, new DataView(buffer));
          });
      }, 2);
    }
    isochronousTransferOut(endpointNumber, data, packetLengths) {
      return run(this, 'isochronousTransferOut', (s, prefix) => {
        const number = octet(endpointNumber, prefix);
        bytesOf(data, prefix, 2);
        const lengths = packetLengthsOf(packetLengths, prefix);
        let total = 0;
        for (const length of lengths) total += length;
        if (total !== data.byteLength)
          throw fail('DataError', prefix + 'The data buffer must be as long as the packets together.');
        isochronousEndpoint(endpoint(s, 'out', number, prefix), prefix);
        return then(ask(s, (done) => s.handle.isochronousTransferOut(number, data, lengths, done)),
          (packets) => new USBIsochronousOutTransferResult(arrayMap(packets, ([status, length, written]) => {
            if (status !== 'ok' && status !== 'stall' && status !== 'babble') throw transferFailure(status, prefix);
            return new USBIsochronousOutTransferPacket(status, written);
          })));
      });
    }
  }

  // 1 to 4096 packets of at most kMaxTransferLength bytes in all.
  function packetLengthsOf(list, prefix) {
    if (list === null || typeof list !== 'object' || typeof list[Symbol.iterator] !== 'function')
      throw new TypeError(prefix + 'The provided value cannot be converted to a sequence.');
    const lengths = [];
    let total = 0;
    for (const value of list) {
      const length = ulong(value, prefix);
      lengths.push(length);
      total += length;
    }
    if (!lengths.length || lengths.length > 4096 || total > kMaxTransferLength)
      throw fail('DataError', prefix + 'A transfer takes 1 to 4096 packets of at most ' + kMaxTransferLength + ' bytes in all.');
    return lengths;
  }
  function isochronousEndpoint(e, prefix) {
    if (e.type !== 'isochronous')
      throw fail('InvalidAccessError', prefix + 'The specified endpoint is not an isochronous endpoint.');
  }

  // Runs `body` with the device's slot, turning what it throws into a
  // rejection. `arity` is how many values the native answer carries.
  function run(device, method, body, arity) {
    const prefix = "Failed to execute '" + method + "' on 'USBDevice': ";
    try {
      const s = slot(device);
      s.arity = arity || 1;
      return body(s, prefix);
    } catch (e) { return Promise.reject(e); }
  }
  // A call on the open device; it fails when the device goes first.
  function ask(s, fn) {
    const arity = s.arity;
    return new Promise((resolve, reject) => {
      const entry = { reject };
      s.pending.add(entry);
      fn((...values) => {
        if (!s.pending.has(entry)) return;
        s.pending.delete(entry);
        resolve(arity > 1 ? values : values[0]);
      });
    });
  }
  function gone(s) {
    s.handle = null;
    s.opened = false;
    s.busy = false;
    s.claimed.clear();
    const pending = s.pending;
    s.pending = new Set();
    for (const entry of pending) entry.reject(fail('NotFoundError', 'The device was disconnected.'));
  }
  function closeHandle(s) {
    if (s.handle && s.opened) s.handle.close(() => {});
    s.handle = null;
    s.opened = false;
    s.claimed.clear();
  }
  function busy(s, prefix) {
    if (s.busy)
      throw fail('InvalidStateError', prefix + 'An operation that changes the device state is in progress.');
  }
  function opened(s, prefix) {
    if (!s.opened || !s.handle) throw fail('InvalidStateError', prefix + 'The device must be opened first.');
  }
  function activeInfo(s) {
    return arrayFind(s.info.configurations, (c) => c.configurationValue === s.active) || null;
  }
  function configurationFor(s, value) {
    return arrayFind(s.configurations, (c) => slot(c).info.configurationValue === value) || null;
  }
  function interfaceInfo(s, number, prefix) {
    opened(s, prefix);
    const c = activeInfo(s);
    if (!c) throw fail('InvalidStateError', prefix + 'The device must have a configuration selected.');
    const i = arrayFind(c.interfaces, (x) => x.interfaceNumber === number);
    if (!i)
      throw fail('NotFoundError', prefix + 'The interface number provided is not supported by the device in its current configuration.');
    return i;
  }
  function endpoint(s, direction, number, prefix) {
    opened(s, prefix);
    const c = activeInfo(s);
    if (c) {
      for (const i of c.interfaces) {
        if (!s.claimed.has(i.interfaceNumber)) continue;
        const setting = s.claimed.get(i.interfaceNumber);
        const a = arrayFind(i.alternates, (x) => x.alternateSetting === setting);
        const e = a && arrayFind(a.endpoints, (x) => x.endpointNumber === number && x.direction === direction);
        if (e) return e;
      }
    }
    throw fail('NotFoundError', prefix + 'The specified endpoint is not part of a claimed and selected alternate interface.');
  }
  function genericEndpoint(e, prefix) {
    if (e.type !== 'bulk' && e.type !== 'interrupt')
      throw fail('InvalidAccessError', prefix + 'The specified endpoint is not a bulk or interrupt endpoint.');
  }
  function setupOf(setup, prefix) {
    if (setup === null || typeof setup !== 'object')
      throw new TypeError(prefix + "parameter 1 is not of type 'USBControlTransferParameters'.");
    for (const key of ['requestType', 'recipient', 'request', 'value', 'index']) {
      if (setup[key] === undefined)
        throw new TypeError(prefix + 'required member ' + key + ' is undefined.');
    }
    return {
      requestType: enumOf(setup.requestType, ['standard', 'class', 'vendor'], 'USBRequestType', prefix),
      recipient: enumOf(setup.recipient, ['device', 'interface', 'endpoint', 'other'], 'USBRecipient', prefix),
      request: octet(setup.request, prefix),
      value: ushort(setup.value, prefix),
      index: ushort(setup.index, prefix),
    };
  }
  function controlAllowed(s, params, prefix) {
    opened(s, prefix);
    const low = params.index & 0xFF;
    if (params.recipient === 'interface') {
      if (!activeInfo(s)) throw fail('InvalidStateError', prefix + 'The device must have a configuration selected.');
      if (!s.claimed.has(low)) throw fail('InvalidStateError', prefix + 'The specified interface is not claimed.');
    } else if (params.recipient === 'endpoint') {
      endpoint(s, low & 0x80 ? 'in' : 'out', low & 0x0F, prefix);
    }
  }

  function deviceFor(info) {
    let device = byGuid.get(info.guid);
    if (device) return device;
    device = make(USBDevice);
    const s = { info, active: info.activeConfiguration, opened: false, busy: false, handle: null,
      claimed: new Map(), claiming: new Set(), pending: new Set(), connected: true, forgotten: false,
      arity: 1 };
    s.configurations = ObjectFreeze(arrayMap(info.configurations, (c) => configurationOf(c, s)));
    slots.set(device, s);
    byGuid.set(info.guid, device);
    return device;
  }

  function filtersOf(list, prefix, what) {
    if (list === null || typeof list !== 'object' || typeof list[Symbol.iterator] !== 'function')
      throw new TypeError(prefix + 'The provided value cannot be converted to a sequence.');
    const filters = [];
    for (const filter of list) {
      const f = filter || {};
      const entry = {};
      if (f.vendorId !== undefined) entry.vendorId = ushort(f.vendorId, prefix);
      if (f.productId !== undefined) entry.productId = ushort(f.productId, prefix);
      if (f.classCode !== undefined) entry.classCode = octet(f.classCode, prefix);
      if (f.subclassCode !== undefined) entry.subclassCode = octet(f.subclassCode, prefix);
      if (f.protocolCode !== undefined) entry.protocolCode = octet(f.protocolCode, prefix);
      if (f.serialNumber !== undefined) entry.serialNumber = String(f.serialNumber);
      if (entry.productId !== undefined && entry.vendorId === undefined)
        throw new TypeError(prefix + 'A filter containing a productId must also contain a vendorId.');
      if (entry.subclassCode !== undefined && entry.classCode === undefined)
        throw new TypeError(prefix + 'A filter containing a subclassCode must also contain a classCode.');
      if (entry.protocolCode !== undefined && entry.subclassCode === undefined)
        throw new TypeError(prefix + 'A filter containing a protocolCode must also contain a subclassCode.');
      filters.push(entry);
    }
    if (what === 'exclusionFilters' && filters.length === 0)
      throw new TypeError(prefix + "'exclusionFilters', if present, must contain at least one filter.");
    return filters;
  }

  class USB extends EventTarget {
    constructor() {
      if (!making) throw new TypeError('Illegal constructor');
      super();
    }
    getDevices() {
      if (!(this instanceof USB)) return Promise.reject(new TypeError('Illegal invocation'));
      return new Promise((resolve) => native.getDevices((list) => resolve(arrayMap(list, (info) => {
        const device = deviceFor(info);
        slot(device).connected = true;
        return device;
      }))));
    }
    requestDevice(options) {
      const prefix = "Failed to execute 'requestDevice' on 'USB': ";
      let filters, exclusionFilters = [];
      try {
        if (!(this instanceof USB)) throw new TypeError('Illegal invocation');
        if (options === undefined || options === null || typeof options !== 'object')
          throw new TypeError(prefix + '1 argument required, but only 0 present.');
        if (options.filters === undefined)
          throw new TypeError(prefix + 'required member filters is undefined.');
        filters = filtersOf(options.filters, prefix, 'filters');
        if (options.exclusionFilters !== undefined)
          exclusionFilters = filtersOf(options.exclusionFilters, prefix, 'exclusionFilters');
      } catch (e) { return Promise.reject(e); }
      return then(new Promise((resolve) => native.requestDevice(filters, exclusionFilters, resolve)),
        (list) => {
          if (!list.length) throw fail('NotFoundError', prefix + 'No device selected.');
          const device = deviceFor(list[0]);
          const s = slot(device);
          s.forgotten = false;
          s.connected = true;
          return device;
        });
    }
  }
  defineHandler(USB, 'connect');
  defineHandler(USB, 'disconnect');
  const usb = make(USB);

  // The browser's reports of the page's devices coming and going.
  native.listen((kind, info) => {
    const connected = kind === 'connect';
    let device = byGuid.get(info.guid);
    if (device) {
      const s = slot(device);
      if (s.connected === connected) return;
      s.connected = connected;
      if (!connected) { closeHandle(s); gone(s); }
    } else {
      if (!connected) return;
      device = deviceFor(info);
    }
    EventTargetDispatch.call(usb, new USBConnectionEvent(kind, { device }));
  });

  const classes = { USB, USBDevice, USBConfiguration, USBInterface, USBAlternateInterface, USBEndpoint,
    USBConnectionEvent, USBInTransferResult, USBOutTransferResult, USBIsochronousInTransferPacket,
    USBIsochronousInTransferResult, USBIsochronousOutTransferPacket, USBIsochronousOutTransferResult };
  for (const name of Object.keys(classes)) {
    const cls = classes[name];
    for (const key of Object.getOwnPropertyNames(cls.prototype)) {
      if (key === 'constructor') continue;
      const descriptor = Object.getOwnPropertyDescriptor(cls.prototype, key);
      descriptor.enumerable = true;
      ObjectDefineProperty(cls.prototype, key, descriptor);
    }
  }
  return Object.assign({ usb }, classes);
})
)usbjs");

}  // namespace

// This points into kSource rather than at a copy of the text. kSource has static storage duration,
// so the pointer stays good for the life of the program; building the joined text in a local or a
// temporary instead would leave it dangling. The pointer itself carries no length, and being const
// it cannot be aimed at another script at run time.
const char* const kUsbScript = kSource.data();

}  // namespace blink
