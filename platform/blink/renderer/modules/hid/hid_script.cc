// The script half of the WebHID API, run once in each window context that
// uses it.
#include "blink/renderer/modules/hid/hid_script.h"

#include "blink/renderer/modules/device_script.h"

namespace blink {

namespace {

// The text is a function of (native, global) that returns four classes and one `hid`. `making` is
// true only while the script itself constructs, so a page's `new HIDDevice()` throws. byGuid never
// drops an entry, so getDevices(), requestDevice() and connect events give the page the same
// object for a guid; requestDevice() also clears `forgotten`, which lets open() work again.
// `opened` is true exactly while the record has a connection, and `opening` refuses a second
// open() until native.open replies. A report id must lie in 0 to 255 before it is floored: 7.9 is
// sent as 7, but 255.5 throws.
constexpr auto kSource = JoinScript(R"hidjs(
// navigator.hid and its devices. A device is known to the page by the guid
// the browser gave it; its reports move through the native half's
// connection. Built-ins are taken at start so that a page that replaces
// them breaks only itself.
(function (native, global) {
  'use strict';
  const { TypeError, Promise, WeakMap, Map, Object, Number, DataView, Symbol } = global;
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
  function arrayMap(list, fn) { return ArrayMap.call(list, fn); }
  const EventTargetDispatch = EventTarget.prototype.dispatchEvent;
  // The largest report the kernel takes, report id included.
  const kMaxReportSize = 16 * 1024 - 1;

  function fail(name, message) { return new DOMException(message, name); }
  function call(fn, ...args) { return new Promise((resolve) => fn(...args, resolve)); }
  function then(promise, onFulfilled, onRejected) {
    return PromiseThen.call(promise, onFulfilled, onRejected);
  }

)hidjs", kEventHandlerScript, R"hidjs(
  let making = false;
  const devices = new WeakMap();  // HIDDevice -> its record
  const byGuid = new Map();       // guid -> HIDDevice
  function record(device) {
    const r = devices.get(device);
    if (!r) throw new TypeError('Illegal invocation');
    return r;
  }

  const eventDevices = new WeakMap();
  class HIDConnectionEvent extends Event {
    constructor(type, init) {
      if (init === undefined || init === null || typeof init !== 'object' || !devices.has(init.device))
        throw new TypeError("Failed to construct 'HIDConnectionEvent': required member device is undefined.");
      super(type, init);
      eventDevices.set(this, { device: init.device });
    }
    get device() { return eventDevices.get(this).device; }
  }
  class HIDInputReportEvent extends Event {
    constructor(type, init) {
      if (!making) throw new TypeError('Illegal constructor');
      super(type, init);
      eventDevices.set(this, { device: init.device, reportId: init.reportId, data: init.data });
    }
    get device() { return eventDevices.get(this).device; }
    get reportId() { return eventDevices.get(this).reportId; }
    get data() { return eventDevices.get(this).data; }
  }

  // [EnforceRange] octet, as the web's bindings check it.
  function reportIdOf(value, prefix) {
    const n = Number(value);
    if (!isFinite(n) || n < 0 || n > 255)
      throw new TypeError(prefix + "Value is outside the 'octet' value range.");
    return floor(n);
  }
  function bytesOf(data, prefix) {
    if (!isView(data) && !(data instanceof AB))
      throw new TypeError(prefix + "parameter 2 is not of type '(ArrayBuffer or ArrayBufferView)'.");
    if (data.byteLength > kMaxReportSize)
      throw new TypeError(prefix + 'The report is larger than ' + kMaxReportSize + ' bytes.');
    return data;
  }

  class HIDDevice extends EventTarget {
    constructor() {
      if (!making) throw new TypeError('Illegal constructor');
      super();
    }
    get opened() { return record(this).connection !== null; }
    get vendorId() { return record(this).info.vendorId; }
    get productId() { return record(this).info.productId; }
    get productName() { return record(this).info.productName; }
    get collections() { return record(this).collections; }
    open() {
      const prefix = "Failed to execute 'open' on 'HIDDevice': ";
      let r;
      try { r = record(this); } catch (e) { return Promise.reject(e); }
      if (r.connection || r.opening)
        return Promise.reject(fail('InvalidStateError', prefix + 'The device is already open.'));
      if (r.forgotten || !r.connected)
        return Promise.reject(fail('InvalidStateError', prefix + 'The device has been forgotten.'));
      const device = this;
      r.opening = true;
      const onReport = (reportId, buffer) => {
        making = true;
        let event;
        try {
          event = new HIDInputReportEvent('inputreport', { device, reportId, data: new DataView(buffer) });
        } finally { making = false; }
        EventTargetDispatch.call(device, event);
      };
      return then(call(native.open, r.info.guid, onReport), (connection) => {
        r.opening = false;
        if (!connection) throw fail('NotAllowedError', prefix + 'Failed to open the device.');
        r.connection = connection;
      });
    }
    close() {
      let r;
      try { r = record(this); } catch (e) { return Promise.reject(e); }
      closeConnection(r);
      return Promise.resolve();
    }
    forget() {
      let r;
      try { r = record(this); } catch (e) { return Promise.reject(e); }
      closeConnection(r);
      r.forgotten = true;
      return then(call(native.forget, r.info.guid), () => {});
    }
    sendReport(reportId, data) {
      return send(this, 'sendReport', reportId, data, 'Failed to write the report.');
    }
    sendFeatureReport(reportId, data) {
      return send(this, 'sendFeatureReport', reportId, data, 'Failed to write the feature report.');
    }
    receiveFeatureReport(reportId) {
      const prefix = "Failed to execute 'receiveFeatureReport' on 'HIDDevice': ";
      let r, id;
      try {
        r = record(this);
        id = reportIdOf(reportId, prefix);
      } catch (e) { return Promise.reject(e); }
      if (!r.connection)
        return Promise.reject(fail('InvalidStateError', prefix + 'The device must be opened first.'));
      const connection = r.connection;
      return then(call((done) => connection.receiveFeatureReport(id, done)), (buffer) => {
        if (!buffer) throw fail('NotAllowedError', prefix + 'Failed to receive the feature report.');
        return new DataView(buffer);
      });
    }
  }
  defineHandler(HIDDevice, 'inputreport');

  function send(device, method, reportId, data, failure) {
    const prefix = "Failed to execute '" + method + "' on 'HIDDevice': ";
    let r, id;
    try {
      r = record(device);
      id = reportIdOf(reportId, prefix);
      bytesOf(data, prefix);
    } catch (e) { return Promise.reject(e); }
    if (!r.connection)
      return Promise.reject(fail('InvalidStateError', prefix + 'The device must be opened first.'));
    const connection = r.connection;
    return then(call((done) => connection[method](id, data, done)), (ok) => {
      if (!ok) throw fail('NotAllowedError', prefix + failure);
    });
  }

  function closeConnection(r) {
    if (r.connection) r.connection.close();
    r.connection = null;
  }

  // The collections as the web's dictionaries have them, frozen all the
  // way down so that one page script cannot change what another reads.
  function freezeDeep(value) {
    if (value === null || typeof value !== 'object') return value;
    for (const key of Object.keys(value)) value[key] = freezeDeep(value[key]);
    return ObjectFreeze(value);
  }

  function deviceFor(info) {
    let device = byGuid.get(info.guid);
    if (device) return device;
    making = true;
    try { device = new HIDDevice(); } finally { making = false; }
    const collections = ObjectFreeze(arrayMap(info.collections, freezeDeep));
    devices.set(device, { info, collections, connection: null, opening: false, connected: true,
      forgotten: false });
    byGuid.set(info.guid, device);
    return device;
  }

  function filtersOf(list, prefix, what) {
    if (list === null || typeof list !== 'object' || typeof list[Symbol.iterator] !== 'function')
      throw new TypeError(prefix + "The provided value cannot be converted to a sequence.");
    const filters = [];
    for (const filter of list) {
      const f = filter || {};
      const entry = {};
      for (const key of ['vendorId', 'productId', 'usagePage', 'usage']) {
        if (f[key] === undefined) continue;
        const n = Number(f[key]);
        if (!isFinite(n) || n < 0 || n > 0xFFFF)
          throw new TypeError(prefix + "Value is outside the 'unsigned short' value range.");
        entry[key] = floor(n);
      }
      if (entry.vendorId === undefined && entry.productId === undefined &&
          entry.usagePage === undefined && entry.usage === undefined)
        throw new TypeError(prefix + 'A filter must provide a property to filter by.');
      if (entry.productId !== undefined && entry.vendorId === undefined)
        throw new TypeError(prefix + 'A filter containing a productId must also specify a vendorId.');
      if (entry.usage !== undefined && entry.usagePage === undefined)
        throw new TypeError(prefix + 'A filter containing a usage must also specify a usagePage.');
      filters.push(entry);
    }
    if (what === 'exclusionFilters' && filters.length === 0)
      throw new TypeError(prefix + "'exclusionFilters', if present, must contain at least one filter.");
    return filters;
  }

  class HID extends EventTarget {
    constructor() {
      if (!making) throw new TypeError('Illegal constructor');
      super();
    }
    getDevices() {
      return then(call(native.getDevices), (list) => arrayMap(list, deviceFor));
    }
    requestDevice(options) {
      const prefix = "Failed to execute 'requestDevice' on 'HID': ";
      let filters, exclusionFilters = [];
      try {
        if (options === undefined || options === null || typeof options !== 'object')
          throw new TypeError(prefix + "1 argument required, but only 0 present.");
        if (options.filters === undefined)
          throw new TypeError(prefix + "required member filters is undefined.");
        filters = filtersOf(options.filters, prefix, 'filters');
        if (options.exclusionFilters !== undefined)
          exclusionFilters = filtersOf(options.exclusionFilters, prefix, 'exclusionFilters');
      } catch (e) { return Promise.reject(e); }
      return then(call(native.requestDevice, filters, exclusionFilters), (list) => arrayMap(list, (info) => {
        const device = deviceFor(info);
        const r = record(device);
        r.forgotten = false;
        r.connected = true;
        return device;
      }));
    }
  }
  defineHandler(HID, 'connect');
  defineHandler(HID, 'disconnect');
  making = true;
  let hid;
  try { hid = new HID(); } finally { making = false; }

  // The browser's reports of the page's devices coming and going.
  native.listen((kind, info) => {
    if (kind === 'change') {
      const device = byGuid.get(info.guid);
      if (device) record(device).info = info;
      return;
    }
    const connected = kind === 'connect';
    let device = byGuid.get(info.guid);
    if (device) {
      const r = record(device);
      if (r.connected === connected) return;
      r.connected = connected;
      if (!connected) closeConnection(r);
    } else {
      if (!connected) return;
      device = deviceFor(info);
    }
    EventTargetDispatch.call(hid, new HIDConnectionEvent(kind, { device }));
  });

  for (const cls of [HID, HIDDevice, HIDConnectionEvent, HIDInputReportEvent]) {
    for (const name of Object.getOwnPropertyNames(cls.prototype)) {
      if (name === 'constructor') continue;
      const descriptor = Object.getOwnPropertyDescriptor(cls.prototype, name);
      descriptor.enumerable = true;
      ObjectDefineProperty(cls.prototype, name, descriptor);
    }
  }
  return { HID, HIDDevice, HIDConnectionEvent, HIDInputReportEvent, hid };
})
)hidjs");

}  // namespace

// The pointer is into constant static storage, so it stays valid for the life of the process.
// Evaluating the text only yields the function; nothing runs until that is called. Except for
// native.listen, which takes a lasting callback, the native functions get their reply function as
// the last argument: native.open is called with (guid, onReport, reply). That reply settles the
// page's promise, so a native function that never replies leaves it pending. A falsy reply to an
// open, a send or a feature report read becomes a NotAllowedError, while forget() ignores what it
// is given.
const char* const kHidScript = kSource.data();

}  // namespace blink
