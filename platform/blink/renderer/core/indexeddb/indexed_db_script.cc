// The script half of IndexedDB, run once in each context that uses it.
#include "blink/renderer/core/indexeddb/indexed_db_script.h"

namespace blink {

// Implements the IndexedDB API as a script function that takes `native`, the calls to the browser,
// and `global`, and returns the object of globals to install. Page calls check their arguments at
// once, turn keys into ordered byte strings and queue operations on a transaction. A microtask
// sends the queue as one batch, and outcomes come back in order to the requests waiting in `sent`.
// State lives in plain records behind the `secret` symbol, shared through the maps of requests,
// connections and transactions. A transaction takes requests only while active, and is committed
// once it is inactive with nothing queued or sent.
const char kIndexedDBScript[] = R"idbjs(
// IndexedDB for one script context. `native` reaches the browser, which
// keeps the databases; this side validates keys and key paths, clones
// values, keeps the transactions' lifecycle and fires the events. Built-ins
// are taken at start so that a page that replaces them breaks only itself.
(function (native, global) {
  'use strict';
  const { Event, DOMException } = global;
  const ObjectDefineProperty = Object.defineProperty;
  const ArrayIsArray = Array.isArray;
  const StringFromCharCode = String.fromCharCode;
  const DateGetTime = Date.prototype.getTime;
  const isView = ArrayBuffer.isView;
  const EventStopPropagation = Event.prototype.stopPropagation;
  const EventStopImmediate = Event.prototype.stopImmediatePropagation;
  const MAX_KEY_BYTES = 1 << 20;
  const MAX_DEPTH = 1000;

  // Operation kinds and flags, as the browser reads them.
  const PUT = 1, GET = 2, GET_ALL = 3, COUNT = 4, DELETE = 5, CLEAR = 6, CURSOR = 7;
  const CREATE_STORE = 10, DELETE_STORE = 11, RENAME_STORE = 12, CREATE_INDEX = 13;
  const DELETE_INDEX = 14, RENAME_INDEX = 15, INDEX_ENTRIES = 16;
  const F_LOWER = 1, F_UPPER = 2, F_LOWER_OPEN = 4, F_UPPER_OPEN = 8, F_NO_KEY = 16;
  const F_OVERWRITE = 32, F_KEYS_ONLY = 64, F_PREV = 128, F_UNIQUE = 256;
  const F_POSITION = 512, F_POSITION_PRIMARY = 1024, F_POSITION_INCLUSIVE = 2048;
  const F_AUTO_INCREMENT = 4096, F_MULTI_ENTRY = 8192, F_KEY_ONLY = 16384;
  const PREFETCH = 64;

  const secret = Symbol('internal');
  function check(object, Class) {
    if (!(object instanceof Class) || !object[secret])
      throw new TypeError('Illegal invocation');
    return object[secret];
  }
  function error(name, message) { return new DOMException(message, name); }

  // --- keys ----------------------------------------------------------------

  const INVALID = Symbol('invalid');
  // A key from a value: a number, a Date, a string, an ArrayBuffer or an
  // array of keys; INVALID otherwise.
  function toKey(input, seen, depth) {
    if (typeof input === 'number') return input !== input ? INVALID : input;
    if (typeof input === 'string') return input;
    if (input instanceof Date) {
      let time;
      try { time = DateGetTime.call(input); } catch (e) { return INVALID; }
      return time !== time ? INVALID : new Date(time);
    }
    if (input instanceof ArrayBuffer) {
      return input.slice(0);
    }
    if (isView(input)) {
      const bytes = new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
      return bytes.slice().buffer;
    }
    if (ArrayIsArray(input)) {
      if (depth > MAX_DEPTH) return INVALID;
      seen = seen || [];
      if (seen.indexOf(input) !== -1) return INVALID;
      seen.push(input);
      const out = [];
      const length = input.length;
      for (let i = 0; i < length; i++) {
        if (!Object.prototype.hasOwnProperty.call(input, i)) return INVALID;
        const key = toKey(input[i], seen, depth + 1);
        if (key === INVALID) return INVALID;
        out.push(key);
      }
      seen.pop();
      return out;
    }
    return INVALID;
  }
  function keyOrThrow(value, what) {
    const key = toKey(value, null, 0);
    if (key === INVALID)
      throw error('DataError', (what || 'The parameter') + ' is not a valid key.');
    return key;
  }

  const f64 = new Float64Array(1);
  const u8 = new Uint8Array(f64.buffer);
  function encodeDouble(n) {
    if (n === 0) n = 0;
    f64[0] = n;
    let out = '';
    const negative = u8[7] & 0x80;
    for (let i = 7; i >= 0; i--) {
      let byte = u8[i];
      byte = negative ? (~byte & 0xff) : (i === 7 ? byte | 0x80 : byte);
      out += StringFromCharCode(byte);
    }
    return out;
  }
  function decodeDouble(s, at) {
    const negative = !(s.charCodeAt(at) & 0x80);
    for (let i = 0; i < 8; i++) {
      let byte = s.charCodeAt(at + i);
      byte = negative ? (~byte & 0xff) : (i === 0 ? byte & 0x7f : byte);
      u8[7 - i] = byte;
    }
    return f64[0];
  }
  // The order-preserving encoding: byte order of the encodings is the
  // order of keys (numbers < dates < strings < binaries < arrays).
  function encode(key) {
    if (typeof key === 'number') return '\x10' + encodeDouble(key);
    if (typeof key === 'string') {
      let out = '\x30';
      for (let i = 0; i < key.length; i++) {
        const c = key.charCodeAt(i);
        if (c < 0x7f) out += StringFromCharCode(c + 1);
        else if (c < 0x407f) {
          const v = c - 0x7f;
          out += StringFromCharCode(0x80 | (v >> 8), v & 0xff);
        } else {
          const v = c - 0x407f;
          out += StringFromCharCode(0xc0, v >> 8, v & 0xff);
        }
      }
      return out + '\x00';
    }
    if (key instanceof Date) return '\x20' + encodeDouble(DateGetTime.call(key));
    if (key instanceof ArrayBuffer) {
      const bytes = new Uint8Array(key);
      let out = '\x40';
      for (let i = 0; i < bytes.length; i++)
        out += StringFromCharCode((bytes[i] >> 4) + 1, (bytes[i] & 15) + 1);
      return out + '\x00';
    }
    let out = '\x50';
    for (let i = 0; i < key.length; i++) out += encode(key[i]);
    return out + '\x00';
  }
  function encodeChecked(key) {
    const bytes = encode(key);
    if (bytes.length > MAX_KEY_BYTES) throw error('DataError', 'The key is too large.');
    return bytes;
  }
  function decodeAt(s, at) {
    const tag = s.charCodeAt(at);
    at++;
    if (tag === 0x10) return [decodeDouble(s, at), at + 8];
    if (tag === 0x20) return [new Date(decodeDouble(s, at)), at + 8];
    if (tag === 0x30) {
      const units = [];
      for (;;) {
        const b = s.charCodeAt(at);
        if (b === 0) break;
        if (b < 0x80) { units.push(b - 1); at += 1; }
        else if (b < 0xc0) { units.push((((b & 0x3f) << 8) | s.charCodeAt(at + 1)) + 0x7f); at += 2; }
        else { units.push(((s.charCodeAt(at + 1) << 8) | s.charCodeAt(at + 2)) + 0x407f); at += 3; }
      }
      let text = '';
      for (let i = 0; i < units.length; i += 4096)
        text += StringFromCharCode.apply(null, units.slice(i, i + 4096));
      return [text, at + 1];
    }
    if (tag === 0x40) {
      const bytes = [];
      while (s.charCodeAt(at) !== 0) {
        bytes.push(((s.charCodeAt(at) - 1) << 4) | (s.charCodeAt(at + 1) - 1));
        at += 2;
      }
      return [new Uint8Array(bytes).buffer, at + 1];
    }
    if (tag === 0x50) {
      const out = [];
      while (s.charCodeAt(at) !== 0) {
        const [item, next] = decodeAt(s, at);
        out.push(item);
        at = next;
      }
      return [out, at + 1];
    }
    throw error('DataError', 'A stored key cannot be read.');
  }
  function decode(s) { return decodeAt(s, 0)[0]; }
  function compareBytes(a, b) { return a < b ? -1 : a > b ? 1 : 0; }

  // --- key paths -----------------------------------------------------------

  const IDENTIFIER = /^[$A-Z_a-z\u00aa-\uffff][$\w\u00aa-\uffff\u200c\u200d]*$/;
  function validPathString(path) {
    if (path === '') return true;
    const parts = path.split('.');
    for (const part of parts) if (!IDENTIFIER.test(part)) return false;
    return true;
  }
  // null, a string or a non-empty array of strings; SyntaxError otherwise.
  function normalizeKeyPath(keyPath) {
    if (keyPath === null || keyPath === undefined) return null;
    if (ArrayIsArray(keyPath)) {
      const out = [];
      for (let i = 0; i < keyPath.length; i++) out.push(String(keyPath[i]));
      if (!out.length || !out.every(validPathString))
        throw error('SyntaxError', 'The keyPath argument contains an invalid key path.');
      return out;
    }
    const path = String(keyPath);
    if (!validPathString(path))
      throw error('SyntaxError', 'The keyPath argument contains an invalid key path.');
    return path;
  }
  const FAILURE = Symbol('failure');
  function evaluatePath(value, path) {
    if (ArrayIsArray(path)) {
      const out = [];
      for (const item of path) {
        const r = evaluatePath(value, item);
        if (r === FAILURE) return FAILURE;
        out.push(r);
      }
      return out;
    }
    if (path === '') return value;
    for (const part of path.split('.')) {
      if (typeof value === 'string' && part === 'length') { value = value.length; continue; }
      if (ArrayIsArray(value) && part === 'length') { value = value.length; continue; }
      if (value === null || (typeof value !== 'object' && typeof value !== 'function'))
        return FAILURE;
      if (!Object.prototype.hasOwnProperty.call(value, part)) return FAILURE;
      value = value[part];
      if (value === undefined) return FAILURE;
    }
    return value;
  }
  function canInject(value, path) {
    const parts = path.split('.');
    for (let i = 0; i < parts.length - 1; i++) {
      if (value === null || typeof value !== 'object') return false;
      if (!Object.prototype.hasOwnProperty.call(value, parts[i])) return true;
      value = value[parts[i]];
    }
    return value !== null && typeof value === 'object';
  }
  function inject(value, path, key) {
    const parts = path.split('.');
    for (let i = 0; i < parts.length - 1; i++) {
      if (!Object.prototype.hasOwnProperty.call(value, parts[i]))
        value[parts[i]] = {};
      value = value[parts[i]];
    }
    if (value !== null && typeof value === 'object') value[parts[parts.length - 1]] = key;
  }
  // The encoded keys an index takes from a value.
  function indexKeys(value, index) {
    const r = evaluatePath(value, index.keyPath);
    if (r === FAILURE) return [];
    if (index.multiEntry && ArrayIsArray(r)) {
      const seen = new Set();
      for (const item of r) {
        const key = toKey(item, null, 0);
        if (key === INVALID) continue;
        seen.add(encode(key));
      }
      return [...seen];
    }
    const key = toKey(r, null, 0);
    return key === INVALID ? [] : [encode(key)];
  }
  function pathForScript(path) { return ArrayIsArray(path) ? path.slice() : path; }

  // --- events --------------------------------------------------------------

  class Target {
    constructor() { this.listeners = new Map(); this.handlers = new Map(); }
  }
  function targetOf(object) {
    const internal = object && object[secret];
    if (!internal || !internal.target) throw new TypeError('Illegal invocation');
    return internal.target;
  }
  const EventTargetMethods = {
    addEventListener(type, callback, options) {
      const target = targetOf(this);
      if (callback === null || callback === undefined) return;
      const capture = typeof options === 'boolean' ? options : !!(options && options.capture);
      const once = !!(options && typeof options === 'object' && options.once);
      type = String(type);
      let list = target.listeners.get(type);
      if (!list) target.listeners.set(type, list = []);
      for (const entry of list)
        if (entry.callback === callback && entry.capture === capture) return;
      list.push({ callback, capture, once, removed: false });
    },
    removeEventListener(type, callback, options) {
      const target = targetOf(this);
      const capture = typeof options === 'boolean' ? options : !!(options && options.capture);
      const list = target.listeners.get(String(type));
      if (!list) return;
      for (let i = 0; i < list.length; i++) {
        if (list[i].callback === callback && list[i].capture === capture) {
          list[i].removed = true;
          list.splice(i, 1);
          return;
        }
      }
    },
    dispatchEvent(event) {
      targetOf(this);
      if (!(event instanceof Event)) throw new TypeError('parameter 1 is not of type \'Event\'.');
      return !dispatch(this, event, [this]).defaultPrevented;
    },
  };
  function defineHandlers(proto, names) {
    for (const name of names) {
      ObjectDefineProperty(proto, 'on' + name, {
        get() { return targetOf(this).handlers.get(name) || null; },
        set(value) {
          const target = targetOf(this);
          const old = target.handlers.get(name);
          if (old) EventTargetMethods.removeEventListener.call(this, name, old.wrapper);
          if (typeof value === 'function' || (value !== null && typeof value === 'object')) {
            const wrapper = function (event) {
              return typeof value === 'function' ? value.call(this, event) : undefined;
            };
            target.handlers.set(name, { value, wrapper });
            EventTargetMethods.addEventListener.call(this, name, wrapper);
          } else {
            target.handlers.delete(name);
          }
        },
        configurable: true,
        enumerable: true,
      });
    }
  }
  function installTargetMethods(proto) {
    for (const name of Object.keys(EventTargetMethods)) {
      ObjectDefineProperty(proto, name, {
        value: EventTargetMethods[name], writable: true, configurable: true,
      });
    }
  }
  function getHandler(object, name) {
    const entry = targetOf(object).handlers.get(name);
    return entry ? entry.value : null;
  }
  function makeEvent(type, bubbles, cancelable) {
    return new Event(type, { bubbles, cancelable });
  }
  // Dispatches `event` along `path` (the target first, then its parents);
  // returns {defaultPrevented, threw}.
  function dispatch(targetObject, event, path) {
    let stopped = false, stoppedNow = false, threw = false, current = null, phase = 0;
    ObjectDefineProperty(event, 'target', { get: () => targetObject, configurable: true });
    ObjectDefineProperty(event, 'srcElement', { get: () => targetObject, configurable: true });
    ObjectDefineProperty(event, 'currentTarget', { get: () => current, configurable: true });
    ObjectDefineProperty(event, 'eventPhase', { get: () => phase, configurable: true });
    ObjectDefineProperty(event, 'composedPath', {
      value: () => (current ? path.slice() : []), configurable: true,
    });
    ObjectDefineProperty(event, 'stopPropagation', {
      value() { stopped = true; EventStopPropagation.call(event); }, configurable: true,
    });
    ObjectDefineProperty(event, 'stopImmediatePropagation', {
      value() { stopped = stoppedNow = true; EventStopImmediate.call(event); },
      configurable: true,
    });
    const invoke = (object, capturing) => {
      const list = targetOf(object).listeners.get(event.type);
      if (!list) return;
      for (const entry of list.slice()) {
        if (entry.removed) continue;
        if (phase !== 2 && entry.capture !== capturing) continue;
        if (entry.once) EventTargetMethods.removeEventListener.call(object, event.type, entry.callback, entry.capture);
        try {
          const cb = entry.callback;
          if (typeof cb === 'function') cb.call(object, event);
          else if (cb && typeof cb.handleEvent === 'function') cb.handleEvent(event);
        } catch (e) {
          threw = true;
          report(e);
        }
        if (stoppedNow) return;
      }
    };
    for (let i = path.length - 1; i > 0 && !stopped; i--) {
      current = path[i]; phase = 1; invoke(current, true);
    }
    if (!stopped) { current = path[0]; phase = 2; invoke(current, true); }
    if (event.bubbles) {
      for (let i = 1; i < path.length && !stopped; i++) {
        current = path[i]; phase = 3; invoke(current, false);
      }
    }
    current = null; phase = 0;
    return { defaultPrevented: event.defaultPrevented, threw };
  }
  // An exception of a listener goes where uncaught ones go.
  function report(e) {
    if (typeof global.reportError === 'function') {
      try { global.reportError(e); return; } catch (ignored) {}
    }
    native.defer(() => { throw e; });
  }

  class IDBVersionChangeEvent extends Event {
    constructor(type, init) {
      if (arguments.length < 1) throw new TypeError('1 argument required.');
      super(type, init);
      const o = init && init.oldVersion !== undefined ? Number(init.oldVersion) : 0;
      const n = init && init.newVersion !== undefined && init.newVersion !== null
        ? Number(init.newVersion) : null;
      ObjectDefineProperty(this, secret, { value: { oldVersion: o, newVersion: n } });
    }
    get oldVersion() { return check(this, IDBVersionChangeEvent).oldVersion; }
    get newVersion() { return check(this, IDBVersionChangeEvent).newVersion; }
  }
  function versionEvent(type, oldVersion, newVersion) {
    return new IDBVersionChangeEvent(type, { oldVersion, newVersion });
  }

  // --- the connection to the browser ---------------------------------------

  const requests = new Map();      // id -> open/delete request state
  const connections = new Map();   // id -> database state
  const transactions = new Map();  // id -> transaction state
  const activated = new Set();     // transactions made active for a task
  let taskEndPosted = false;

  function scheduleTaskEnd() {
    if (taskEndPosted) return;
    taskEndPosted = true;
    native.defer(taskEnd);
  }
  function taskEnd() {
    taskEndPosted = false;
    const list = [...activated];
    activated.clear();
    for (const t of list) {
      if (t.state === 'active') t.state = 'inactive';
      flush(t);
      maybeCommit(t);
    }
  }

  native.setHandler(function (kind, id, a, b, c, d) {
    if (kind === 'taskend') return taskEnd();
    if (kind === 'blocked') {
      const r = requests.get(id);
      if (r) dispatch(r.object, versionEvent('blocked', a, b || null), [r.object]);
    } else if (kind === 'upgradeneeded') {
      const r = requests.get(id);
      if (r) upgradeNeeded(r, a, b, c, d);
    } else if (kind === 'done') {
      const r = requests.get(id);
      if (r) requestDone(r, a, b, c, d);
    } else if (kind === 'versionchange') {
      const db = connections.get(id);
      if (db && !db.closePending) {
        dispatch(db.object, versionEvent('versionchange', a, b || null), [db.object]);
      }
      native.versionChangeHandled(id);
    } else if (kind === 'transactiondone') {
      const t = transactions.get(id);
      if (t) transactionDone(t, a, b);
    } else if (kind === 'forcedclose') {
      const db = connections.get(id);
      if (db && !db.closePending) {
        db.closePending = true;
        connections.delete(id);
        dispatch(db.object, makeEvent('close', false, false), [db.object]);
      }
    }
  });

  // --- requests ------------------------------------------------------------

  function newRequest(Class, source, transaction) {
    const object = Object.create(Class.prototype);
    const state = {
      target: new Target(), object, source, transaction,
      readyState: 'pending', result: undefined, error: null,
    };
    ObjectDefineProperty(object, secret, { value: state });
    return state;
  }
  class IDBRequest {
    constructor() { throw new TypeError('Illegal constructor'); }
    get result() {
      const r = check(this, IDBRequest);
      if (r.readyState !== 'done') throw error('InvalidStateError', 'The request has not finished.');
      return r.result;
    }
    get error() {
      const r = check(this, IDBRequest);
      if (r.readyState !== 'done') throw error('InvalidStateError', 'The request has not finished.');
      return r.error;
    }
    get source() { const r = check(this, IDBRequest); return r.source ? r.source : null; }
    get transaction() {
      const r = check(this, IDBRequest);
      return r.transaction ? r.transaction.object : null;
    }
    get readyState() { return check(this, IDBRequest).readyState; }
  }
  installTargetMethods(IDBRequest.prototype);
  defineHandlers(IDBRequest.prototype, ['success', 'error']);
  class IDBOpenDBRequest extends IDBRequest {}
  defineHandlers(IDBOpenDBRequest.prototype, ['blocked', 'upgradeneeded']);

  // --- the factory ---------------------------------------------------------

  function checkStorage() {
    if (!native.hasStorage())
      throw error('SecurityError', 'Access to the IndexedDB API is denied in this context.');
  }
  class IDBFactory {
    constructor() { throw new TypeError('Illegal constructor'); }
    open(name, version) {
      check(this, IDBFactory);
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      name = String(name);
      let wanted = 0;
      if (version !== undefined) {
        const n = Number(version);
        if (!Number.isFinite(n) || Math.trunc(n) < 1 || Math.trunc(n) > Number.MAX_SAFE_INTEGER)
          throw new TypeError('The version provided must not be 0 or out of range.');
        wanted = Math.trunc(n);
      }
      checkStorage();
      const r = newRequest(IDBOpenDBRequest, null, null);
      r.id = native.newId();
      r.connection = native.newId();
      r.name = name;
      r.kind = 'open';
      requests.set(r.id, r);
      native.open(r.id, r.connection, name, wanted);
      return r.object;
    }
    deleteDatabase(name) {
      check(this, IDBFactory);
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      name = String(name);
      checkStorage();
      const r = newRequest(IDBOpenDBRequest, null, null);
      r.id = native.newId();
      r.kind = 'delete';
      requests.set(r.id, r);
      native.deleteDatabase(r.id, name);
      return r.object;
    }
    databases() {
      check(this, IDBFactory);
      return new Promise((resolve, reject) => {
        if (!native.hasStorage()) {
          reject(error('SecurityError', 'Access to the IndexedDB API is denied in this context.'));
          return;
        }
        native.databases((list) => resolve(list.map(([name, version]) => ({ name, version }))));
      });
    }
    cmp(first, second) {
      check(this, IDBFactory);
      if (arguments.length < 2) throw new TypeError('2 arguments required.');
      const a = encode(keyOrThrow(first)), b = encode(keyOrThrow(second));
      return compareBytes(a, b);
    }
  }

  function makeDatabase(r, version, metadata) {
    const object = Object.create(IDBDatabase.prototype);
    const db = {
      target: new Target(), object, id: r.connection, name: r.name, version,
      stores: new Map(), closePending: false, upgrade: null, transactions: new Set(),
      maxStore: 0, maxIndex: 0,
    };
    loadMetadata(db, metadata);
    ObjectDefineProperty(object, secret, { value: db });
    connections.set(db.id, db);
    return db;
  }
  function loadMetadata(db, json) {
    const meta = JSON.parse(json || '{"stores":[]}');
    db.stores = new Map();
    for (const s of meta.stores) {
      const store = {
        id: s.id, name: s.name, keyPath: s.keyPath, autoIncrement: s.autoIncrement,
        indexes: new Map(), deleted: false,
      };
      for (const i of s.indexes) {
        store.indexes.set(i.name, {
          id: i.id, name: i.name, keyPath: i.keyPath, unique: i.unique,
          multiEntry: i.multiEntry, store, deleted: false,
        });
        db.maxIndex = Math.max(db.maxIndex, i.id);
      }
      db.stores.set(s.name, store);
      db.maxStore = Math.max(db.maxStore, s.id);
    }
  }
  function snapshot(db) {
    const stores = new Map();
    for (const [name, s] of db.stores) stores.set(name, { store: s, name: s.name, indexes: new Map(s.indexes) });
    return { stores, version: db.version, maxStore: db.maxStore, maxIndex: db.maxIndex };
  }
  function restore(db, snap) {
    db.stores = new Map();
    for (const [name, saved] of snap.stores) {
      saved.store.name = saved.name;
      saved.store.deleted = false;
      saved.store.indexes = saved.indexes;
      for (const [iname, index] of saved.indexes) { index.name = iname; index.deleted = false; }
      db.stores.set(name, saved.store);
    }
    db.maxStore = snap.maxStore;
    db.maxIndex = snap.maxIndex;
  }

  function upgradeNeeded(r, txnId, oldVersion, newVersion, metadata) {
    const db = makeDatabase(r, oldVersion, metadata);
    const saved = snapshot(db);
    db.version = newVersion;
    const t = makeTransaction(db, txnId, [...db.stores.keys()], 'versionchange', 'default');
    t.saved = saved;
    t.oldVersion = oldVersion;
    db.upgrade = t;
    r.db = db;
    r.readyState = 'done';
    r.result = db.object;
    r.transaction = t;
    t.state = 'active';
    activated.add(t);
    const outcome = dispatch(r.object, versionEvent('upgradeneeded', oldVersion, newVersion), [r.object]);
    if (outcome.threw) abortTransaction(t, error('AbortError', 'The upgrade handler threw.'));
  }

  function requestDone(r, errorName, message, version, metadata) {
    requests.delete(r.id);
    r.readyState = 'done';
    r.transaction = null;
    if (r.kind === 'delete') {
      if (errorName) {
        r.error = error(errorName, message);
        dispatch(r.object, makeEvent('error', true, true), [r.object]);
      } else {
        r.result = undefined;
        dispatch(r.object, versionEvent('success', version, null), [r.object]);
      }
      return;
    }
    let db = r.db;
    if (!errorName && db && db.closePending) {
      errorName = 'AbortError';
      message = 'The connection was closed before the upgrade finished.';
    }
    if (errorName) {
      if (db) {
        db.closePending = true;
        connections.delete(db.id);
      }
      r.result = undefined;
      r.error = error(errorName, message);
      dispatch(r.object, makeEvent('error', true, true), [r.object]);
      return;
    }
    if (!db) db = makeDatabase(r, version, metadata);
    db.version = version;
    db.upgrade = null;
    r.result = db.object;
    r.error = null;
    dispatch(r.object, makeEvent('success', false, false), [r.object]);
  }

  // --- databases -----------------------------------------------------------

  class DOMStringListLike {
    constructor() { throw new TypeError('Illegal constructor'); }
  }
  function stringList(names) {
    const sorted = [...names].sort((a, b) => compareBytes(encode(a), encode(b)));
    const list = Object.create(DOMStringListLike.prototype);
    sorted.forEach((name, i) => { list[i] = name; });
    ObjectDefineProperty(list, 'length', { value: sorted.length });
    ObjectDefineProperty(list, 'item', { value: (i) => (i < sorted.length ? sorted[i] : null) });
    ObjectDefineProperty(list, 'contains', { value: (name) => sorted.includes(String(name)) });
    ObjectDefineProperty(list, Symbol.iterator, { value: () => sorted[Symbol.iterator]() });
    return Object.freeze(list);
  }

  class IDBDatabase {
    constructor() { throw new TypeError('Illegal constructor'); }
    get name() { return check(this, IDBDatabase).name; }
    get version() { return check(this, IDBDatabase).version; }
    get objectStoreNames() { return stringList(check(this, IDBDatabase).stores.keys()); }
    createObjectStore(name, options) {
      const db = check(this, IDBDatabase);
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      name = String(name);
      const t = db.upgrade;
      if (!t || t.state === 'finished') throw error('InvalidStateError', 'The database is not running a version change transaction.');
      if (t.state !== 'active') throw error('TransactionInactiveError', 'The transaction is not active.');
      const keyPath = normalizeKeyPath(options && options.keyPath !== undefined ? options.keyPath : null);
      const autoIncrement = !!(options && options.autoIncrement);
      if (db.stores.has(name)) throw error('ConstraintError', 'An object store with the specified name already exists.');
      if (autoIncrement && (keyPath === '' || ArrayIsArray(keyPath)))
        throw error('InvalidAccessError', 'The autoIncrement option was set but the keyPath option was empty or an array.');
      const store = { id: ++db.maxStore, name, keyPath, autoIncrement, indexes: new Map(), deleted: false };
      db.stores.set(name, store);
      t.scope.add(name);
      queue(t, { op: [CREATE_STORE, store.id, 0, '', '', '', '', autoIncrement ? F_AUTO_INCREMENT : 0, 0, 0, undefined, name, JSON.stringify(keyPath), []] });
      return storeObject(t, store);
    }
    deleteObjectStore(name) {
      const db = check(this, IDBDatabase);
      name = String(name);
      const t = db.upgrade;
      if (!t || t.state === 'finished') throw error('InvalidStateError', 'The database is not running a version change transaction.');
      if (t.state !== 'active') throw error('TransactionInactiveError', 'The transaction is not active.');
      const store = db.stores.get(name);
      if (!store) throw error('NotFoundError', 'The specified object store was not found.');
      db.stores.delete(name);
      store.deleted = true;
      for (const index of store.indexes.values()) index.deleted = true;
      t.scope.delete(name);
      t.writes++;
      queue(t, { op: [DELETE_STORE, store.id, 0, '', '', '', '', 0, 0, 0, undefined, '', '', []] });
    }
    transaction(storeNames, mode, options) {
      const db = check(this, IDBDatabase);
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      if (db.upgrade && db.upgrade.state !== 'finished')
        throw error('InvalidStateError', 'A version change transaction is running.');
      if (db.closePending) throw error('InvalidStateError', 'The database connection is closing.');
      let names;
      if (typeof storeNames === 'string') names = [storeNames];
      else if (storeNames && typeof storeNames[Symbol.iterator] === 'function') names = [...storeNames].map(String);
      else names = [String(storeNames)];
      names = [...new Set(names)];
      for (const name of names)
        if (!db.stores.has(name)) throw error('NotFoundError', 'One of the specified object stores was not found.');
      if (!names.length) throw error('InvalidAccessError', 'The storeNames parameter was empty.');
      mode = mode === undefined ? 'readonly' : String(mode);
      if (mode !== 'readonly' && mode !== 'readwrite')
        throw new TypeError(`The provided value '${mode}' is not a valid enum value of type IDBTransactionMode.`);
      let durability = options && options.durability !== undefined ? String(options.durability) : 'default';
      if (!['default', 'strict', 'relaxed'].includes(durability))
        throw new TypeError(`The provided value '${durability}' is not a valid enum value of type IDBTransactionDurability.`);
      const t = makeTransaction(db, native.newId(), names, mode, durability);
      native.transaction(db.id, t.id, names.map((n) => db.stores.get(n).id),
                         mode === 'readwrite' ? 1 : 0, durability === 'strict');
      t.state = 'active';
      activated.add(t);
      scheduleTaskEnd();
      return t.object;
    }
    close() {
      const db = check(this, IDBDatabase);
      if (db.closePending) return;
      db.closePending = true;
      native.close(db.id);
    }
  }
  installTargetMethods(IDBDatabase.prototype);
  defineHandlers(IDBDatabase.prototype, ['abort', 'close', 'error', 'versionchange']);

  // --- transactions --------------------------------------------------------

  function makeTransaction(db, id, names, mode, durability) {
    const object = Object.create(IDBTransaction.prototype);
    const t = {
      target: new Target(), object, id, db, scope: new Set(names), mode, durability,
      state: 'inactive', error: null, queued: [], sent: [], flushPosted: false,
      aborted: false, committing: false, writes: 0, stores: new Map(), indexes: new Map(),
    };
    ObjectDefineProperty(object, secret, { value: t });
    transactions.set(id, t);
    db.transactions.add(t);
    return t;
  }
  function queue(t, entry) {
    t.queued.push(entry);
    if (!t.flushPosted) {
      t.flushPosted = true;
      queueMicrotask(() => flush(t));
    }
  }
  function flush(t) {
    t.flushPosted = false;
    if (!t.queued.length || t.aborted || t.state === 'finished') return;
    const batch = t.queued;
    t.queued = [];
    for (const entry of batch) t.sent.push(entry);
    native.execute(t.id, batch.map((e) => e.op), (outcomes, i) => {
      if (i < 0) {
        deactivate();
        flush(t);
        maybeCommit(t);
        return;
      }
      deactivate();
      // After an abort the requests left fail with it.
      if (t.aborted || t.state === 'finished') return;
      const entry = t.sent.shift();
      if (entry) deliver(t, entry, outcomes[i]);
    });
  }
  function deactivate() {
    for (const t of activated) if (t.state === 'active') t.state = 'inactive';
    activated.clear();
  }
  // Hands one outcome to its request and fires its event (the transaction
  // is active while it runs and its microtasks run).
  function deliver(t, entry, outcome) {
    const [errorName, message] = outcome;
    if (!entry.request) {
      if (errorName) abortTransaction(t, error(errorName, message));
      else if (entry.then) entry.then(outcome);
      return;
    }
    const r = entry.request;
    r.readyState = 'done';
    t.state = 'active';
    activated.add(t);
    if (errorName) {
      r.result = undefined;
      r.error = error(errorName, message);
      if (entry.failed) entry.failed();
      const result = dispatch(r.object, makeEvent('error', true, true), [r.object, t.object, t.db.object]);
      if (result.threw) abortTransaction(t, error('AbortError', 'An error event handler threw.'));
      else if (!result.defaultPrevented) abortTransaction(t, r.error);
      return;
    }
    let result;
    try {
      result = entry.result(outcome);
    } catch (e) {
      r.result = undefined;
      r.error = e instanceof DOMException ? e : error('DataError', String(e && e.message));
      abortTransaction(t, r.error);
      return;
    }
    r.result = result;
    r.error = null;
    const outcomeOfEvent = dispatch(r.object, makeEvent('success', false, false), [r.object, t.object, t.db.object]);
    if (outcomeOfEvent.threw) abortTransaction(t, error('AbortError', 'A success event handler threw.'));
  }
  function maybeCommit(t) {
    if (t.state === 'active' || t.state === 'finished' || t.aborted || t.committing) return;
    if (t.queued.length || t.sent.length) return;
    t.committing = true;
    native.commit(t.id);
  }
  function abortTransaction(t, reason) {
    if (t.aborted || t.state === 'finished') return;
    t.aborted = true;
    if (reason && !t.error) t.error = reason;
    native.abort(t.id);
    if (t.mode === 'versionchange') {
      restore(t.db, t.saved);
      t.db.version = t.oldVersion;
    }
  }
  function transactionDone(t, errorName, message) {
    transactions.delete(t.id);
    t.db.transactions.delete(t);
    const wasAborted = t.aborted || !!errorName;
    t.state = 'finished';
    if (!wasAborted) {
      dispatch(t.object, makeEvent('complete', false, false), [t.object]);
      return;
    }
    if (!t.aborted) {
      t.aborted = true;
      if (!t.error && errorName !== 'AbortError') t.error = error(errorName, message);
      if (t.mode === 'versionchange') {
        restore(t.db, t.saved);
        t.db.version = t.oldVersion;
      }
    }
    // The requests that had no answer fail with AbortError.
    const pending = [...t.sent, ...t.queued];
    t.sent = [];
    t.queued = [];
    // Each event in a task of its own, as the page's microtasks expect.
    const steps = [];
    for (const entry of pending) {
      if (!entry.request) continue;
      const r = entry.request;
      r.readyState = 'done';
      r.result = undefined;
      r.error = error('AbortError', 'The transaction was aborted, so the request cannot be fulfilled.');
      steps.push(() => dispatch(r.object, makeEvent('error', true, true), [r.object, t.object, t.db.object]));
    }
    steps.push(() => dispatch(t.object, makeEvent('abort', true, false), [t.object, t.db.object]));
    inTasks(steps);
  }
  function inTasks(steps) {
    const next = () => {
      steps.shift()();
      if (steps.length) native.defer(next);
    };
    next();
  }

  class IDBTransaction {
    constructor() { throw new TypeError('Illegal constructor'); }
    get objectStoreNames() { return stringList(check(this, IDBTransaction).scope); }
    get mode() { return check(this, IDBTransaction).mode; }
    get durability() { return check(this, IDBTransaction).durability; }
    get db() { return check(this, IDBTransaction).db.object; }
    get error() { return check(this, IDBTransaction).error; }
    objectStore(name) {
      const t = check(this, IDBTransaction);
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      name = String(name);
      if (t.state === 'finished' || t.aborted) throw error('InvalidStateError', 'The transaction has finished.');
      const store = t.db.stores.get(name);
      if (!store || !t.scope.has(name)) throw error('NotFoundError', 'The specified object store was not found.');
      return storeObject(t, store);
    }
    abort() {
      const t = check(this, IDBTransaction);
      if (t.state === 'finished' || t.aborted || t.committing)
        throw error('InvalidStateError', 'The transaction has finished.');
      t.state = 'inactive';
      abortTransaction(t, null);
    }
    commit() {
      const t = check(this, IDBTransaction);
      if (t.state === 'finished' || t.aborted || t.committing)
        throw error('InvalidStateError', 'The transaction has finished.');
      if (t.state !== 'active') throw error('InvalidStateError', 'The transaction is not active.');
      flush(t);
      t.state = 'inactive';
      t.committing = true;
      native.commit(t.id);
    }
  }
  installTargetMethods(IDBTransaction.prototype);
  defineHandlers(IDBTransaction.prototype, ['abort', 'complete', 'error']);

  // --- object stores and indexes -------------------------------------------

  function storeObject(t, store) {
    let object = t.stores.get(store);
    if (object) return object;
    object = Object.create(IDBObjectStore.prototype);
    ObjectDefineProperty(object, secret, { value: { t, store } });
    t.stores.set(store, object);
    return object;
  }
  function indexObject(t, index) {
    let object = t.indexes.get(index);
    if (object) return object;
    object = Object.create(IDBIndex.prototype);
    ObjectDefineProperty(object, secret, { value: { t, index } });
    t.indexes.set(index, object);
    return object;
  }
  function usable(t, deleted) {
    if (deleted) throw error('InvalidStateError', 'The object store or index has been deleted.');
    if (t.state !== 'active' || t.aborted) throw error('TransactionInactiveError', 'The transaction is not active.');
  }
  function writable(t) {
    if (t.mode === 'readonly') throw error('ReadOnlyError', 'The transaction is read-only.');
  }
  function rangeFlags(range) {
    // [flags, lower, upper]
    if (range === undefined) return [0, '', ''];
    let flags = 0, lower = '', upper = '';
    if (range.lower !== undefined) { flags |= F_LOWER; lower = encode(range.lower); if (range.lowerOpen) flags |= F_LOWER_OPEN; }
    if (range.upper !== undefined) { flags |= F_UPPER; upper = encode(range.upper); if (range.upperOpen) flags |= F_UPPER_OPEN; }
    return [flags, lower, upper];
  }
  // A query (a key or a range) as range bounds; `required` false lets
  // null and undefined mean every record.
  function toRange(query, required) {
    if (query instanceof IDBKeyRange) return check(query, IDBKeyRange);
    if ((query === undefined || query === null) && !required) return undefined;
    const key = keyOrThrow(query);
    return { lower: key, upper: key, lowerOpen: false, upperOpen: false };
  }
  function request(t, source, op, result, extra) {
    const r = newRequest(IDBRequest, source, t);
    queue(t, Object.assign({ op, request: r, result }, extra));
    return r.object;
  }
  function readValue(store, bytes, primary) {
    const value = native.deserialize(bytes);
    if (store.autoIncrement && typeof store.keyPath === 'string' && store.keyPath !== '')
      inject(value, store.keyPath, primary);
    return value;
  }
  function getCount(count) {
    if (count === undefined) return 0;
    const n = Number(count);
    if (!Number.isFinite(n) || n < 0 || n > 4294967295) throw new TypeError('The count provided is out of range.');
    return Math.trunc(n);
  }
  function direction(value) {
    const d = value === undefined ? 'next' : String(value);
    if (!['next', 'nextunique', 'prev', 'prevunique'].includes(d))
      throw new TypeError(`The provided value '${d}' is not a valid enum value of type IDBCursorDirection.`);
    return d;
  }

  function put(self, value, key, overwrite) {
    const { t, store } = check(self, IDBObjectStore);
    usable(t, store.deleted);
    writable(t);
    let encodedKey = '';
    let flags = overwrite ? F_OVERWRITE : 0;
    if (store.keyPath !== null && key !== undefined)
      throw error('DataError', 'The object store uses in-line keys and the key parameter was provided.');
    if (store.keyPath === null && !store.autoIncrement && key === undefined)
      throw error('DataError', 'The object store uses out-of-line keys and has no key generator and the key parameter was not provided.');
    let primary;
    if (key !== undefined) primary = keyOrThrow(key);
    const bytes = native.serialize(value);
    if (store.keyPath !== null) {
      const r = evaluatePath(value, store.keyPath);
      if (r === FAILURE) {
        if (!store.autoIncrement)
          throw error('DataError', 'Evaluating the object store\'s key path did not yield a value.');
        if (!canInject(value, store.keyPath))
          throw error('DataError', 'A generated key could not be inserted into the value.');
      } else {
        primary = toKey(r, null, 0);
        if (primary === INVALID)
          throw error('DataError', 'Evaluating the object store\'s key path yielded a value that is not a valid key.');
      }
    }
    if (primary === undefined) flags |= F_NO_KEY;
    else encodedKey = encodeChecked(primary);
    const keys = [];
    for (const index of store.indexes.values()) keys.push([index.id, indexKeys(value, index)]);
    t.writes++;
    return request(t, self, [PUT, store.id, 0, encodedKey, '', '', '', flags, 0, 0, bytes, '', '', keys],
                   (o) => decode(o[2]));
  }

  function read(self, t, storeState, index, kind, query, required, extra) {
    usable(t, storeState.deleted || (index && index.deleted));
    const range = toRange(query, required);
    const [flags, lower, upper] = rangeFlags(range);
    const count = extra && extra.count ? extra.count : 0;
    const more = extra && extra.flags ? extra.flags : 0;
    const op = [kind, storeState.id, index ? index.id : 0, lower, upper, '', '', flags | more, count, 0, undefined, '', '', []];
    return request(t, self, op, extra.result);
  }

  class IDBObjectStore {
    constructor() { throw new TypeError('Illegal constructor'); }
    get name() { return check(this, IDBObjectStore).store.name; }
    set name(value) {
      const { t, store } = check(this, IDBObjectStore);
      value = String(value);
      if (t.mode !== 'versionchange') throw error('InvalidStateError', 'The transaction is not a version change transaction.');
      usable(t, store.deleted);
      if (store.name === value) return;
      if (t.db.stores.has(value)) throw error('ConstraintError', 'An object store with the specified name already exists.');
      t.db.stores.delete(store.name);
      t.scope.delete(store.name);
      store.name = value;
      t.db.stores.set(value, store);
      t.scope.add(value);
      queue(t, { op: [RENAME_STORE, store.id, 0, '', '', '', '', 0, 0, 0, undefined, value, '', []] });
    }
    get keyPath() { return pathForScript(check(this, IDBObjectStore).store.keyPath); }
    get indexNames() { return stringList(check(this, IDBObjectStore).store.indexes.keys()); }
    get transaction() { return check(this, IDBObjectStore).t.object; }
    get autoIncrement() { return check(this, IDBObjectStore).store.autoIncrement; }
    put(value, key) { return put(this, value, key, true); }
    add(value, key) { return put(this, value, key, false); }
    delete(query) {
      const { t, store } = check(this, IDBObjectStore);
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      usable(t, store.deleted);
      writable(t);
      const [flags, lower, upper] = rangeFlags(toRange(query, true));
      t.writes++;
      return request(t, this, [DELETE, store.id, 0, lower, upper, '', '', flags, 0, 0, undefined, '', '', []], () => undefined);
    }
    clear() {
      const { t, store } = check(this, IDBObjectStore);
      usable(t, store.deleted);
      writable(t);
      t.writes++;
      return request(t, this, [CLEAR, store.id, 0, '', '', '', '', 0, 0, 0, undefined, '', '', []], () => undefined);
    }
    get(query) {
      const { t, store } = check(this, IDBObjectStore);
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      return read(this, t, store, null, GET, query, true, {
        result: (o) => (o[4].length ? readValue(store, o[4][0][2], decode(o[4][0][0])) : undefined),
      });
    }
    getKey(query) {
      const { t, store } = check(this, IDBObjectStore);
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      return read(this, t, store, null, GET, query, true, {
        flags: F_KEY_ONLY, result: (o) => (o[4].length ? decode(o[4][0][0]) : undefined),
      });
    }
    getAll(query, count) {
      const { t, store } = check(this, IDBObjectStore);
      return read(this, t, store, null, GET_ALL, query, false, {
        count: getCount(count),
        result: (o) => o[4].map((rec) => readValue(store, rec[2], decode(rec[0]))),
      });
    }
    getAllKeys(query, count) {
      const { t, store } = check(this, IDBObjectStore);
      return read(this, t, store, null, GET_ALL, query, false, {
        count: getCount(count), flags: F_KEY_ONLY, result: (o) => o[4].map((rec) => decode(rec[0])),
      });
    }
    count(query) {
      const { t, store } = check(this, IDBObjectStore);
      return read(this, t, store, null, COUNT, query, false, { result: (o) => o[3] });
    }
    openCursor(query, dir) {
      const { t, store } = check(this, IDBObjectStore);
      return openCursor(this, t, store, null, query, dir, false);
    }
    openKeyCursor(query, dir) {
      const { t, store } = check(this, IDBObjectStore);
      return openCursor(this, t, store, null, query, dir, true);
    }
    index(name) {
      const { t, store } = check(this, IDBObjectStore);
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      if (store.deleted) throw error('InvalidStateError', 'The object store has been deleted.');
      if (t.state === 'finished' || t.aborted) throw error('InvalidStateError', 'The transaction has finished.');
      const index = store.indexes.get(String(name));
      if (!index) throw error('NotFoundError', 'The specified index was not found.');
      return indexObject(t, index);
    }
    createIndex(name, keyPath, options) {
      const { t, store } = check(this, IDBObjectStore);
      if (arguments.length < 2) throw new TypeError('2 arguments required.');
      name = String(name);
      if (t.mode !== 'versionchange') throw error('InvalidStateError', 'The transaction is not a version change transaction.');
      usable(t, store.deleted);
      if (store.indexes.has(name)) throw error('ConstraintError', 'An index with the specified name already exists.');
      const path = normalizeKeyPath(keyPath);
      if (path === null) throw error('SyntaxError', 'The keyPath argument contains an invalid key path.');
      const unique = !!(options && options.unique);
      const multiEntry = !!(options && options.multiEntry);
      if (multiEntry && ArrayIsArray(path))
        throw error('InvalidAccessError', 'The keyPath argument was an array and the multiEntry option is true.');
      const index = { id: ++t.db.maxIndex, name, keyPath: path, unique, multiEntry, store, deleted: false };
      store.indexes.set(name, index);
      let flags = (unique ? F_AUTO_INCREMENT : 0) | (multiEntry ? F_MULTI_ENTRY : 0);
      queue(t, { op: [CREATE_INDEX, store.id, index.id, '', '', '', '', flags, 0, 0, undefined, name, JSON.stringify(path), []] });
      // The records already there get their entries.
      queue(t, {
        op: [GET_ALL, store.id, 0, '', '', '', '', 0, 0, 0, undefined, '', '', []],
        then: (o) => {
          if (index.deleted) return;
          for (const rec of o[4]) {
            const value = readValue(store, rec[2], decode(rec[0]));
            const keys = indexKeys(value, index);
            if (keys.length)
              queue(t, { op: [INDEX_ENTRIES, store.id, index.id, '', '', '', rec[0], 0, 0, 0, undefined, '', '', [[index.id, keys]]] });
          }
        },
      });
      return indexObject(t, index);
    }
    deleteIndex(name) {
      const { t, store } = check(this, IDBObjectStore);
      name = String(name);
      if (t.mode !== 'versionchange') throw error('InvalidStateError', 'The transaction is not a version change transaction.');
      usable(t, store.deleted);
      const index = store.indexes.get(name);
      if (!index) throw error('NotFoundError', 'The specified index was not found.');
      store.indexes.delete(name);
      index.deleted = true;
      queue(t, { op: [DELETE_INDEX, store.id, index.id, '', '', '', '', 0, 0, 0, undefined, '', '', []] });
    }
  }

  class IDBIndex {
    constructor() { throw new TypeError('Illegal constructor'); }
    get name() { return check(this, IDBIndex).index.name; }
    set name(value) {
      const { t, index } = check(this, IDBIndex);
      value = String(value);
      if (t.mode !== 'versionchange') throw error('InvalidStateError', 'The transaction is not a version change transaction.');
      usable(t, index.deleted || index.store.deleted);
      if (index.name === value) return;
      if (index.store.indexes.has(value)) throw error('ConstraintError', 'An index with the specified name already exists.');
      index.store.indexes.delete(index.name);
      index.name = value;
      index.store.indexes.set(value, index);
      queue(t, { op: [RENAME_INDEX, index.store.id, index.id, '', '', '', '', 0, 0, 0, undefined, value, '', []] });
    }
    get objectStore() { const { t, index } = check(this, IDBIndex); return storeObject(t, index.store); }
    get keyPath() { return pathForScript(check(this, IDBIndex).index.keyPath); }
    get multiEntry() { return check(this, IDBIndex).index.multiEntry; }
    get unique() { return check(this, IDBIndex).index.unique; }
    get(query) {
      const { t, index } = check(this, IDBIndex);
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      return read(this, t, index.store, index, GET, query, true, {
        result: (o) => (o[4].length ? readValue(index.store, o[4][0][2], decode(o[4][0][1])) : undefined),
      });
    }
    getKey(query) {
      const { t, index } = check(this, IDBIndex);
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      return read(this, t, index.store, index, GET, query, true, {
        flags: F_KEY_ONLY, result: (o) => (o[4].length ? decode(o[4][0][1]) : undefined),
      });
    }
    getAll(query, count) {
      const { t, index } = check(this, IDBIndex);
      return read(this, t, index.store, index, GET_ALL, query, false, {
        count: getCount(count),
        result: (o) => o[4].map((rec) => readValue(index.store, rec[2], decode(rec[1]))),
      });
    }
    getAllKeys(query, count) {
      const { t, index } = check(this, IDBIndex);
      return read(this, t, index.store, index, GET_ALL, query, false, {
        count: getCount(count), flags: F_KEY_ONLY, result: (o) => o[4].map((rec) => decode(rec[1])),
      });
    }
    count(query) {
      const { t, index } = check(this, IDBIndex);
      return read(this, t, index.store, index, COUNT, query, false, { result: (o) => o[3] });
    }
    openCursor(query, dir) {
      const { t, index } = check(this, IDBIndex);
      return openCursor(this, t, index.store, index, query, dir, false);
    }
    openKeyCursor(query, dir) {
      const { t, index } = check(this, IDBIndex);
      return openCursor(this, t, index.store, index, query, dir, true);
    }
  }

  // --- cursors -------------------------------------------------------------

  function openCursor(source, t, store, index, query, dir, keysOnly) {
    usable(t, store.deleted || (index && index.deleted));
    const range = toRange(query, false);
    const d = direction(dir);
    const object = Object.create((keysOnly ? IDBCursor : IDBCursorWithValue).prototype);
    const c = {
      t, store, index, source, direction: d, keysOnly, range, object,
      key: undefined, primaryKey: undefined, value: undefined, encKey: '', encPrimary: '',
      gotValue: false, done: false, cache: [], cacheWrites: -1, request: null,
    };
    ObjectDefineProperty(object, secret, { value: c });
    const r = newRequest(IDBRequest, source, t);
    c.request = r;
    fetchCursor(c, null, 0);
    return r.object;
  }
  // Asks for the records after `position` ({key, primary, inclusive}; null:
  // from the start of the range), `skip` of them first.
  function fetchCursor(c, position, skip) {
    const [flags0, lower, upper] = rangeFlags(c.range);
    let flags = flags0;
    if (c.direction === 'prev' || c.direction === 'prevunique') flags |= F_PREV;
    if (c.direction === 'nextunique' || c.direction === 'prevunique') flags |= F_UNIQUE;
    if (c.keysOnly) flags |= F_KEYS_ONLY;
    let pos = '', primary = '';
    if (position) {
      flags |= F_POSITION;
      pos = position.key;
      if (position.primary !== undefined) { flags |= F_POSITION_PRIMARY; primary = position.primary; }
      if (position.inclusive) flags |= F_POSITION_INCLUSIVE;
    }
    const op = [CURSOR, c.store.id, c.index ? c.index.id : 0, lower, upper, pos, primary, flags, PREFETCH, skip, undefined, '', '', []];
    c.request.readyState = 'pending';
    queue(c.t, {
      op, request: c.request,
      result: (o) => {
        c.cache = o[4];
        c.cacheWrites = c.t.writes;
        return advanceFromCache(c);
      },
    });
  }
  function advanceFromCache(c) {
    const rec = c.cache.shift();
    if (!rec) {
      c.done = true;
      c.key = c.primaryKey = c.value = undefined;
      return null;
    }
    c.encKey = rec[0];
    c.encPrimary = c.index ? rec[1] : rec[0];
    c.key = decode(c.encKey);
    c.primaryKey = c.index ? decode(c.encPrimary) : c.key;
    c.valueBytes = rec[2];
    c.value = undefined;
    c.valueRead = false;
    c.gotValue = true;
    return c.object;
  }
  function cursorUsable(c) {
    if (c.t.state !== 'active' || c.t.aborted) throw error('TransactionInactiveError', 'The transaction is not active.');
    if (c.store.deleted || (c.index && c.index.deleted)) throw error('InvalidStateError', 'The cursor\'s source has been deleted.');
  }
  function forward(c) { return c.direction === 'next' || c.direction === 'nextunique'; }
  // The next record from what was fetched, without asking the browser,
  // when nothing was written since and nothing else waits.
  function fromCache(c, skip) {
    const t = c.t;
    if (c.cacheWrites !== t.writes || t.queued.length || t.sent.length || c.cache.length < skip + 1) return false;
    c.cache.splice(0, skip);
    c.gotValue = false;
    c.request.readyState = 'pending';
    activated.add(t);
    t.sent.push({ request: c.request, result: () => advanceFromCache(c), local: true });
    native.defer(() => {
      deactivate();
      if (t.aborted || t.state === 'finished') return;
      const entry = t.sent.shift();
      if (entry) deliver(t, entry, ['', '']);
      native.defer(() => { deactivate(); flush(t); maybeCommit(t); });
    });
    return true;
  }
  class IDBCursor {
    constructor() { throw new TypeError('Illegal constructor'); }
    get source() { return check(this, IDBCursor).source; }
    get direction() { return check(this, IDBCursor).direction; }
    get key() { return check(this, IDBCursor).key; }
    get primaryKey() { return check(this, IDBCursor).primaryKey; }
    get request() { return check(this, IDBCursor).request.object; }
    advance(count) {
      const c = check(this, IDBCursor);
      const n = Number(count);
      if (!Number.isFinite(n) || Math.trunc(n) < 1 || n > 4294967295)
        throw new TypeError('A count argument with value 0 (zero) was supplied, must be greater than 0.');
      cursorUsable(c);
      if (!c.gotValue || c.done) throw error('InvalidStateError', 'The cursor is being iterated or has iterated past its end.');
      c.gotValue = false;
      if (fromCache(c, Math.trunc(n) - 1)) return;
      fetchCursor(c, { key: c.encKey, primary: c.index ? c.encPrimary : undefined }, Math.trunc(n) - 1);
    }
    continue(key) {
      const c = check(this, IDBCursor);
      cursorUsable(c);
      if (!c.gotValue || c.done) throw error('InvalidStateError', 'The cursor is being iterated or has iterated past its end.');
      if (key !== undefined) {
        const k = encodeChecked(keyOrThrow(key));
        const cmp = compareBytes(k, c.encKey);
        if (forward(c) ? cmp <= 0 : cmp >= 0)
          throw error('DataError', 'The parameter is less than or equal to this cursor\'s position.');
        c.gotValue = false;
        fetchCursor(c, { key: k, inclusive: true }, 0);
        return;
      }
      c.gotValue = false;
      if (fromCache(c, 0)) return;
      const unique = c.direction === 'nextunique' || c.direction === 'prevunique';
      fetchCursor(c, { key: c.encKey, primary: c.index && !unique ? c.encPrimary : undefined }, 0);
    }
    continuePrimaryKey(key, primaryKey) {
      const c = check(this, IDBCursor);
      if (arguments.length < 2) throw new TypeError('2 arguments required.');
      cursorUsable(c);
      if (!c.index) throw error('InvalidAccessError', 'The cursor\'s source is not an index.');
      if (c.direction !== 'next' && c.direction !== 'prev')
        throw error('InvalidAccessError', 'The cursor\'s direction is not \'next\' or \'prev\'.');
      if (!c.gotValue || c.done) throw error('InvalidStateError', 'The cursor is being iterated or has iterated past its end.');
      const k = encodeChecked(keyOrThrow(key));
      const p = encodeChecked(keyOrThrow(primaryKey));
      const cmp = compareBytes(k, c.encKey);
      const pcmp = compareBytes(p, c.encPrimary);
      if (forward(c) ? (cmp < 0 || (cmp === 0 && pcmp <= 0)) : (cmp > 0 || (cmp === 0 && pcmp >= 0)))
        throw error('DataError', 'The parameters are not past this cursor\'s position.');
      c.gotValue = false;
      fetchCursor(c, { key: k, primary: p, inclusive: true }, 0);
    }
    update(value) {
      const c = check(this, IDBCursor);
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      cursorUsable(c);
      writable(c.t);
      if (!c.gotValue || c.keysOnly || c.done) throw error('InvalidStateError', 'The cursor is being iterated or is not a cursor with values.');
      const store = c.store;
      const bytes = native.serialize(value);
      if (store.keyPath !== null) {
        const r = evaluatePath(value, store.keyPath);
        const k = r === FAILURE ? INVALID : toKey(r, null, 0);
        if (k === INVALID || encode(k) !== c.encPrimary)
          throw error('DataError', 'The effective object store of this cursor uses in-line keys and evaluating the key path of the value parameter results in a different value than the cursor\'s effective key.');
      }
      const keys = [];
      for (const index of store.indexes.values()) keys.push([index.id, indexKeys(value, index)]);
      c.t.writes++;
      return request(c.t, this, [PUT, store.id, 0, c.encPrimary, '', '', '', F_OVERWRITE, 0, 0, bytes, '', '', keys], (o) => decode(o[2]));
    }
    delete() {
      const c = check(this, IDBCursor);
      cursorUsable(c);
      writable(c.t);
      if (!c.gotValue || c.keysOnly || c.done) throw error('InvalidStateError', 'The cursor is being iterated or is not a cursor with values.');
      c.t.writes++;
      return request(c.t, this, [DELETE, c.store.id, 0, c.encPrimary, c.encPrimary, '', '', F_LOWER | F_UPPER, 0, 0, undefined, '', '', []], () => undefined);
    }
  }
  class IDBCursorWithValue extends IDBCursor {
    get value() {
      const c = check(this, IDBCursorWithValue);
      if (!c.valueRead && c.valueBytes !== undefined) {
        c.value = readValue(c.store, c.valueBytes, c.primaryKey);
        c.valueRead = true;
      }
      return c.value;
    }
  }

  // --- key ranges ----------------------------------------------------------

  function makeRange(lower, upper, lowerOpen, upperOpen) {
    const object = Object.create(IDBKeyRange.prototype);
    ObjectDefineProperty(object, secret, { value: { lower, upper, lowerOpen: !!lowerOpen, upperOpen: !!upperOpen } });
    return object;
  }
  class IDBKeyRange {
    constructor() { throw new TypeError('Illegal constructor'); }
    get lower() { return check(this, IDBKeyRange).lower; }
    get upper() { return check(this, IDBKeyRange).upper; }
    get lowerOpen() { return check(this, IDBKeyRange).lowerOpen; }
    get upperOpen() { return check(this, IDBKeyRange).upperOpen; }
    includes(key) {
      const r = check(this, IDBKeyRange);
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      const k = encode(keyOrThrow(key));
      if (r.lower !== undefined) {
        const c = compareBytes(encode(r.lower), k);
        if (c > 0 || (c === 0 && r.lowerOpen)) return false;
      }
      if (r.upper !== undefined) {
        const c = compareBytes(encode(r.upper), k);
        if (c < 0 || (c === 0 && r.upperOpen)) return false;
      }
      return true;
    }
    static only(value) {
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      const key = keyOrThrow(value);
      return makeRange(key, key, false, false);
    }
    static lowerBound(lower, open) {
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      return makeRange(keyOrThrow(lower), undefined, open, true);
    }
    static upperBound(upper, open) {
      if (arguments.length < 1) throw new TypeError('1 argument required, but only 0 present.');
      return makeRange(undefined, keyOrThrow(upper), true, open);
    }
    static bound(lower, upper, lowerOpen, upperOpen) {
      if (arguments.length < 2) throw new TypeError('2 arguments required.');
      const l = keyOrThrow(lower), u = keyOrThrow(upper);
      const c = compareBytes(encode(l), encode(u));
      if (c > 0 || (c === 0 && (lowerOpen || upperOpen)))
        throw error('DataError', 'The lower key is greater than the upper key.');
      return makeRange(l, u, lowerOpen, upperOpen);
    }
  }

  const factory = Object.create(IDBFactory.prototype);
  ObjectDefineProperty(factory, secret, { value: { factory: true } });

  for (const Class of [IDBFactory, IDBDatabase, IDBTransaction, IDBRequest, IDBOpenDBRequest,
                       IDBObjectStore, IDBIndex, IDBCursor, IDBCursorWithValue, IDBKeyRange,
                       IDBVersionChangeEvent]) {
    ObjectDefineProperty(Class.prototype, Symbol.toStringTag, { value: Class.name, configurable: true });
  }
  ObjectDefineProperty(DOMStringListLike.prototype, Symbol.toStringTag, { value: 'DOMStringList' });
  return {
    indexedDB: factory, IDBFactory, IDBDatabase, IDBTransaction, IDBRequest, IDBOpenDBRequest,
    IDBObjectStore, IDBIndex, IDBCursor, IDBCursorWithValue, IDBKeyRange, IDBVersionChangeEvent,
  };
})
)idbjs";

}  // namespace blink
