// The script half of the Web Serial API, run once in each window context
// that uses it.
#include "blink/renderer/modules/serial/serial_script.h"

#include "blink/renderer/modules/device_script.h"

namespace blink {

namespace {

// Builds the page's serial objects on top of the native callbacks. The text evaluates to a
// function of (native, global) that returns both classes and the single `serial` object. portFor
// keeps one SerialPort per token, so a device seen again keeps its identity until forgotten. A
// port's record moves from closed through opening to opened; only then do its getters make
// streams, whose pull and write steps call the connection. call() turns a native function into a
// promise by passing the resolver last. close() ends both streams before closing the connection.
constexpr auto kSource = JoinScript(R"serialjs(
// navigator.serial and its ports. A port is known to the page by the
// token the browser gave it; its bytes move through the native half's
// connection, which the streams here read and write. Built-ins are taken
// at start so that a page that replaces them breaks only itself.
(function (native, global) {
  'use strict';
  const { TypeError, Promise, WeakMap, Map, Object, Number, String } = global;
  const EventTarget = global.EventTarget;
  const Event = global.Event;
  const DOMException = global.DOMException;
  const isView = ArrayBuffer.isView;
  const AB = ArrayBuffer;
  const ObjectDefineProperty = Object.defineProperty;
  const PromiseThen = Promise.prototype.then;
  const EventTargetDispatch = EventTarget.prototype.dispatchEvent;
  const { ReadableStream, WritableStream } = native.streams();
  const kMaxBufferSize = 16 * 1024 * 1024;
  const PARITY = { none: 0, even: 1, odd: 2 };
  const FLOW = { none: 0, hardware: 1 };

  function fail(name, message) { return new DOMException(message, name); }
  function call(fn, ...args) { return new Promise((resolve) => fn(...args, resolve)); }

)serialjs", kEventHandlerScript, R"serialjs(
  let making = false;
  const ports = new WeakMap();  // SerialPort -> its record
  const byToken = new Map();    // token -> SerialPort
  function record(port) {
    const r = ports.get(port);
    if (!r) throw new TypeError('Illegal invocation');
    return r;
  }

  class SerialPort extends EventTarget {
    constructor() {
      if (!making) throw new TypeError('Illegal constructor');
      super();
    }
    get connected() { return record(this).connected; }
    getInfo() {
      const r = record(this);
      const info = {};
      if (r.info.usbVendorId !== undefined) info.usbVendorId = r.info.usbVendorId;
      if (r.info.usbProductId !== undefined) info.usbProductId = r.info.usbProductId;
      return info;
    }
    get readable() {
      const r = record(this);
      if (r.readable) return r.readable;
      if (r.state !== 'opened' || r.closing) return null;
      return (r.readable = makeReadable(this, r));
    }
    get writable() {
      const r = record(this);
      if (r.writable) return r.writable;
      if (r.state !== 'opened' || r.closing) return null;
      return (r.writable = makeWritable(r));
    }
    open(options) {
      let r;
      try { r = record(this); } catch (e) { return Promise.reject(e); }
      const prefix = "Failed to execute 'open' on 'SerialPort': ";
      if (options === undefined || options === null || typeof options !== 'object')
        return Promise.reject(new TypeError(prefix + "required member baudRate is undefined."));
      const baudRate = options.baudRate;
      if (baudRate === undefined)
        return Promise.reject(new TypeError(prefix + "required member baudRate is undefined."));
      const rate = Number(baudRate) >>> 0;
      if (rate === 0)
        return Promise.reject(new TypeError(prefix + 'Requested baud rate must be greater than zero.'));
      const dataBits = options.dataBits === undefined ? 8 : Number(options.dataBits) & 0xFF;
      if (dataBits !== 7 && dataBits !== 8)
        return Promise.reject(new TypeError(prefix + 'Requested number of data bits must be 7 or 8.'));
      const stopBits = options.stopBits === undefined ? 1 : Number(options.stopBits) & 0xFF;
      if (stopBits !== 1 && stopBits !== 2)
        return Promise.reject(new TypeError(prefix + 'Requested number of stop bits must be 1 or 2.'));
      const bufferSize = options.bufferSize === undefined ? 255 : Number(options.bufferSize) >>> 0;
      if (bufferSize === 0)
        return Promise.reject(new TypeError(prefix + 'Requested buffer size must be greater than zero.'));
      if (bufferSize > kMaxBufferSize)
        return Promise.reject(new TypeError(prefix + 'Requested buffer size (' + bufferSize +
          ' bytes) is greater than the maximum allowed (' + kMaxBufferSize + ' bytes).'));
      const parity = options.parity === undefined ? 'none' : String(options.parity);
      if (!(parity in PARITY))
        return Promise.reject(new TypeError(prefix + "The provided value '" + parity +
          "' is not a valid enum value of type ParityType."));
      const flowControl = options.flowControl === undefined ? 'none' : String(options.flowControl);
      if (!(flowControl in FLOW))
        return Promise.reject(new TypeError(prefix + "The provided value '" + flowControl +
          "' is not a valid enum value of type FlowControlType."));
      if (r.state !== 'closed')
        return Promise.reject(fail('InvalidStateError', prefix + 'The port is already open.'));
      if (r.forgotten)
        return Promise.reject(fail('InvalidStateError', prefix + 'The port has been forgotten.'));
      r.state = 'opening';
      return then(call(native.open, r.info.token, {
        baudRate: rate, dataBits, stopBits, parity: PARITY[parity], hardwareFlow: FLOW[flowControl],
      }), (connection) => {
        if (!connection) {
          r.state = 'closed';
          throw fail('NetworkError', prefix + 'Failed to open serial port.');
        }
        r.connection = connection;
        r.bufferSize = bufferSize;
        r.state = 'opened';
      });
    }
    close() {
      let r;
      try { r = record(this); } catch (e) { return Promise.reject(e); }
      const prefix = "Failed to execute 'close' on 'SerialPort': ";
      if (r.state !== 'opened')
        return Promise.reject(fail('InvalidStateError', prefix + 'The port is already closed.'));
      if (r.closing) return r.closing;
      const readable = r.readable, writable = r.writable;
      const cancelled = readable ? readable.cancel() : Promise.resolve();
      const aborted = writable ? writable.abort() : Promise.resolve();
      r.closing = then(Promise.all([cancelled, aborted]), () => closeConnection(r), (error) => {
        r.closing = null;
        throw error;
      });
      return r.closing;
    }
    forget() {
      let r;
      try { r = record(this); } catch (e) { return Promise.reject(e); }
      const closed = r.state === 'opened' && !r.closing ? this.close() : Promise.resolve();
      return then(then(closed, undefined, () => {}), () => {
        r.forgotten = true;
        byToken.delete(r.info.token);
        return then(call(native.forget, r.info.token), () => undefined);
      });
    }
    getSignals() {
      let r;
      try { r = record(this); } catch (e) { return Promise.reject(e); }
      if (r.state !== 'opened')
        return Promise.reject(fail('InvalidStateError', "Failed to execute 'getSignals' on 'SerialPort': The port is closed."));
      return then(call((done) => r.connection.getSignals(done)), (signals) => {
        if (!signals) throw fail('NetworkError', "Failed to execute 'getSignals' on 'SerialPort': Failed to get control signals.");
        return signals;
      });
    }
    setSignals(signals) {
      let r;
      try { r = record(this); } catch (e) { return Promise.reject(e); }
      const prefix = "Failed to execute 'setSignals' on 'SerialPort': ";
      if (r.state !== 'opened')
        return Promise.reject(fail('InvalidStateError', prefix + 'The port is closed.'));
      signals = signals || {};
      const wanted = {
        dtr: signals.dataTerminalReady === undefined ? undefined : !!signals.dataTerminalReady,
        rts: signals.requestToSend === undefined ? undefined : !!signals.requestToSend,
        brk: signals.break === undefined ? undefined : !!signals.break,
      };
      if (wanted.dtr === undefined && wanted.rts === undefined && wanted.brk === undefined)
        return Promise.reject(new TypeError(prefix + 'Signals dictionary must contain at least one member.'));
      return then(call((done) => r.connection.setSignals(wanted, done)), (ok) => {
        if (!ok) throw fail('NetworkError', prefix + 'Failed to set control signals.');
      });
    }
  }
  defineHandler(SerialPort, 'connect');
  defineHandler(SerialPort, 'disconnect');

  function then(promise, onFulfilled, onRejected) {
    return PromiseThen.call(promise, onFulfilled, onRejected);
  }

  function closeConnection(r) {
    const connection = r.connection;
    return then(connection ? call((done) => connection.close(done)) : Promise.resolve(), () => {
      r.connection = null;
      r.readable = null;
      r.writable = null;
      r.state = 'closed';
      r.closing = null;
    });
  }

  function makeReadable(port, r) {
    const connection = r.connection;
    connection.startReading();
    let stream;
    let cancelled = false;
    stream = new ReadableStream({
      pull(controller) {
        return then(call((done) => connection.read(r.bufferSize, done)), (chunk) => {
          if (chunk) {
            controller.enqueue(chunk);
            return;
          }
          if (r.readable === stream) r.readable = null;
          if (cancelled) return;
          // The pipe ended while the page still reads: the device is gone.
          controller.error(fail('NetworkError', 'The device has been lost.'));
        });
      },
      cancel() {
        cancelled = true;
        connection.cancelRead();
        if (r.readable === stream) r.readable = null;
      },
    }, { highWaterMark: 0 });
    return stream;
  }

  function makeWritable(r) {
    const connection = r.connection;
    connection.startWriting();
    let stream;
    const done = () => { if (r.writable === stream) r.writable = null; };
    stream = new WritableStream({
      write(chunk) {
        if (!isView(chunk) && !(chunk instanceof AB))
          return Promise.reject(new TypeError("Failed to execute 'write' on 'UnderlyingSinkBase': Can only write an ArrayBuffer or ArrayBufferView."));
        return then(call((finish) => connection.write(chunk, finish)), (ok) => {
          if (!ok) {
            done();
            throw fail('NetworkError', 'The device has been lost.');
          }
        });
      },
      close() {
        return then(call((finish) => connection.endWrite(true, finish)), done);
      },
      abort() {
        return then(call((finish) => connection.endWrite(false, finish)), done);
      },
    }, { highWaterMark: 1 });
    return stream;
  }

  function portFor(info) {
    let port = byToken.get(info.token);
    if (port) return port;
    making = true;
    try { port = new SerialPort(); } finally { making = false; }
    ports.set(port, { info, connected: true, state: 'closed', connection: null, readable: null,
      writable: null, closing: null, bufferSize: 255, forgotten: false });
    byToken.set(info.token, port);
    return port;
  }

  class Serial extends EventTarget {
    constructor() {
      if (!making) throw new TypeError('Illegal constructor');
      super();
    }
    requestPort(options) {
      const prefix = "Failed to execute 'requestPort' on 'Serial': ";
      const filters = [];
      if (options !== undefined && options !== null) {
        if (typeof options !== 'object')
          return Promise.reject(new TypeError(prefix + "The provided value is not of type 'SerialPortRequestOptions'."));
        if (options.filters !== undefined) {
          const given = options.filters;
          if (given === null || typeof given !== 'object' || typeof given[Symbol.iterator] !== 'function')
            return Promise.reject(new TypeError(prefix + "The provided value cannot be converted to a sequence."));
          for (const filter of given) {
            const f = filter || {};
            const hasVendor = f.usbVendorId !== undefined;
            const hasProduct = f.usbProductId !== undefined;
            if (!hasVendor && !hasProduct && f.bluetoothServiceClassId === undefined)
              return Promise.reject(new TypeError(prefix + 'A filter must provide a property to filter by.'));
            if (hasProduct && !hasVendor)
              return Promise.reject(new TypeError(prefix + 'A filter containing a usbProductId must also specify a usbVendorId.'));
            const entry = {};
            if (hasVendor) entry.usbVendorId = Number(f.usbVendorId) & 0xFFFF;
            if (hasProduct) entry.usbProductId = Number(f.usbProductId) & 0xFFFF;
            filters.push(entry);
          }
        }
      }
      return then(call(native.requestPort, filters), (info) => {
        if (!info) throw fail('NotFoundError', prefix + 'No port selected by the user.');
        const port = portFor(info);
        record(port).forgotten = false;
        return port;
      });
    }
    getPorts() {
      return then(call(native.getPorts), (list) => list.map(portFor));
    }
  }
  defineHandler(Serial, 'connect');
  defineHandler(Serial, 'disconnect');

  making = true;
  let serial;
  try { serial = new Serial(); } finally { making = false; }

  // The browser's reports of given ports coming and going: the port hears
  // it first, then navigator.serial.
  native.listen((info, connected) => {
    let port = byToken.get(info.token);
    if (port) {
      const r = record(port);
      if (r.connected === connected) return;
      r.connected = connected;
    } else {
      // A port the page had before, plugged in again: new to this page.
      if (!connected) return;
      port = portFor(info);
    }
    const type = connected ? 'connect' : 'disconnect';
    EventTargetDispatch.call(port, new Event(type, { bubbles: true }));
    EventTargetDispatch.call(serial, new Event(type, { bubbles: true }));
  });

  for (const cls of [Serial, SerialPort]) {
    for (const name of Object.getOwnPropertyNames(cls.prototype)) {
      if (name === 'constructor') continue;
      const descriptor = Object.getOwnPropertyDescriptor(cls.prototype, name);
      descriptor.enumerable = true;
      ObjectDefineProperty(cls.prototype, name, descriptor);
    }
  }

  return { Serial, SerialPort, serial };
})
)serialjs");

}  // namespace

// Points into kSource, which has static storage, so the text stays valid for the life of the
// program and needs no copy. A const at namespace scope is private to its source file unless
// declared extern first, so the include of serial_script.h has to stay for serial_bindings.cc to
// link. The script calls native.streams() and native.listen() while it first runs, so both must
// already be on the native object by then; the other native functions are called later, when the
// page uses a port.
const char* const kSerialScript = kSource.data();

}  // namespace blink
