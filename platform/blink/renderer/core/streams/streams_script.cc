// The script half of the stream classes, run once in each context that
// uses them.
#include "blink/renderer/core/streams/streams_script.h"

namespace blink {

const char kStreamsScript[] = R"streamsjs(
// Readable, writable and transform streams with their readers, writers,
// controllers and queuing strategies, and the compression streams on the
// native zlib codecs. State lives in records kept apart from the public
// objects, so a page sees only the web's surface. Built-ins are taken at
// start so that a page that replaces them breaks only itself.
(function (native, global) {
  'use strict';
  const { TypeError, RangeError, Promise, WeakMap, Symbol, Object, Number, String } = global;
  const DOMException = global.DOMException;
  const PromiseThen = Promise.prototype.then;
  const PromiseResolve = Promise.resolve.bind(Promise);
  const PromiseReject = Promise.reject.bind(Promise);
  const PromiseAll = Promise.all.bind(Promise);
  const ObjectDefineProperty = Object.defineProperty;
  const isView = ArrayBuffer.isView;
  const U8 = Uint8Array;
  const AB = ArrayBuffer;
  const queueMicrotask = global.queueMicrotask;

  function then(promise, onFulfilled, onRejected) {
    return PromiseThen.call(promise, onFulfilled, onRejected);
  }
  function handled(promise) {
    then(promise, undefined, () => {});
    return promise;
  }
  function deferred() {
    const d = { settled: false };
    d.promise = new Promise((resolve, reject) => {
      d.resolve = (value) => { d.settled = true; resolve(value); };
      d.reject = (reason) => { d.settled = true; reject(reason); };
    });
    return d;
  }
  function rejectedDeferred(reason) {
    const d = deferred();
    handled(d.promise);
    d.reject(reason);
    return d;
  }
  function resolvedDeferred() {
    const d = deferred();
    d.resolve(undefined);
    return d;
  }
  // Calls `method` of `object` (if any) as a promise.
  function promiseCall(object, method, args) {
    try {
      if (method === undefined) return PromiseResolve(undefined);
      return PromiseResolve(method.apply(object, args));
    } catch (e) {
      return PromiseReject(e);
    }
  }
  function memberFunction(object, name) {
    if (object === undefined || object === null) return undefined;
    const value = object[name];
    if (value === undefined || value === null) return undefined;
    if (typeof value !== 'function') throw new TypeError(`'${name}' must be a function`);
    return value;
  }
  function dictionary(value, what) {
    if (value === undefined || value === null) return {};
    if (typeof value !== 'object' && typeof value !== 'function')
      throw new TypeError(`The ${what} is not an object`);
    return value;
  }

  const records = new WeakMap();
  function record(object, kind) {
    const r = (typeof object === 'object' && object !== null) ? records.get(object) : undefined;
    if (!r || r.kind !== kind) throw new TypeError('Illegal invocation');
    return r;
  }
  function brand(object, r) {
    records.set(object, r);
    r.object = object;
    return object;
  }
  function defineToStringTag(cls, name) {
    ObjectDefineProperty(cls.prototype, Symbol.toStringTag, { value: name, configurable: true });
  }

  // Queuing strategies.
  function highWaterMark(strategy, fallback) {
    const value = strategy.highWaterMark;
    if (value === undefined) return fallback;
    const number = Number(value);
    if (number !== number || number < 0) throw new RangeError('Invalid highWaterMark');
    return number;
  }
  function sizeAlgorithm(strategy) {
    const size = strategy.size;
    if (size === undefined) return () => 1;
    if (typeof size !== 'function') throw new TypeError("The strategy's size is not a function");
    return (chunk) => size(chunk);
  }
  function countSize() { return 1; }
  function byteLengthSize(chunk) { return chunk.byteLength; }
  const strategyMarks = new WeakMap();
  function strategyInit(init, name) {
    init = dictionary(init, `${name} init`);
    if (init.highWaterMark === undefined)
      throw new TypeError(`Failed to construct '${name}': required member highWaterMark is undefined.`);
    return Number(init.highWaterMark);
  }
  class CountQueuingStrategy {
    constructor(init) { strategyMarks.set(this, strategyInit(init, 'CountQueuingStrategy')); }
    get highWaterMark() { return strategyMarks.get(this); }
    get size() { return countSize; }
  }
  class ByteLengthQueuingStrategy {
    constructor(init) { strategyMarks.set(this, strategyInit(init, 'ByteLengthQueuingStrategy')); }
    get highWaterMark() { return strategyMarks.get(this); }
    get size() { return byteLengthSize; }
  }
  defineToStringTag(CountQueuingStrategy, 'CountQueuingStrategy');
  defineToStringTag(ByteLengthQueuingStrategy, 'ByteLengthQueuingStrategy');

  function enqueueValue(c, chunk, size) {
    size = Number(size);
    if (size !== size || size < 0 || size === Infinity) throw new RangeError('The chunk size is not a finite, non-negative number');
    c.queue.push({ chunk, size });
    c.queueTotal += size;
  }
  function dequeueValue(c) {
    const entry = c.queue.shift();
    c.queueTotal -= entry.size;
    if (c.queueTotal < 0) c.queueTotal = 0;
    return entry.chunk;
  }

  // ---- Readable streams ----
  let internalCreation = false;

  function readableCanCloseOrEnqueue(c) {
    return !c.closeRequested && c.stream.state === 'readable';
  }
  function readableDesiredSize(c) {
    const state = c.stream.state;
    if (state === 'errored') return null;
    if (state === 'closed') return 0;
    return c.hwm - c.queueTotal;
  }
  function readableShouldCallPull(c) {
    const stream = c.stream;
    if (!readableCanCloseOrEnqueue(c) || !c.started) return false;
    if (stream.reader && stream.reader.readRequests.length > 0) return true;
    return readableDesiredSize(c) > 0;
  }
  function readableCallPullIfNeeded(c) {
    if (!readableShouldCallPull(c)) return;
    if (c.pulling) { c.pullAgain = true; return; }
    c.pulling = true;
    then(c.pullAlgorithm(), () => {
      c.pulling = false;
      if (c.pullAgain) { c.pullAgain = false; readableCallPullIfNeeded(c); }
    }, (e) => readableControllerError(c, e));
  }
  function readableClearAlgorithms(c) {
    c.pullAlgorithm = () => PromiseResolve(undefined);
    c.cancelAlgorithm = () => PromiseResolve(undefined);
    c.size = () => 1;
  }
  function readableControllerClose(c) {
    if (!readableCanCloseOrEnqueue(c)) return;
    c.closeRequested = true;
    if (c.queue.length === 0) {
      readableClearAlgorithms(c);
      readableStreamClose(c.stream);
    }
  }
  function readableControllerEnqueue(c, chunk) {
    const stream = c.stream;
    if (!readableCanCloseOrEnqueue(c)) return;
    if (stream.reader && stream.reader.readRequests.length > 0) {
      stream.reader.readRequests.shift().resolve({ value: chunk, done: false });
    } else {
      let size;
      try {
        size = c.size(chunk);
        enqueueValue(c, chunk, size);
      } catch (e) {
        readableControllerError(c, e);
        throw e;
      }
    }
    readableCallPullIfNeeded(c);
  }
  function readableControllerError(c, e) {
    if (c.stream.state !== 'readable') return;
    if (c.pendingPullIntos) byteClearPending(c);
    c.queue = [];
    c.queueTotal = 0;
    readableClearAlgorithms(c);
    readableStreamError(c.stream, e);
  }
  function readableStreamClose(stream) {
    stream.state = 'closed';
    const reader = stream.reader;
    if (!reader) return;
    // A BYOB reader's reads end through the controller (respond(0)).
    if (reader.byob) { reader.closed.resolve(undefined); return; }
    const requests = reader.readRequests;
    reader.readRequests = [];
    for (const request of requests) request.resolve({ value: undefined, done: true });
    reader.closed.resolve(undefined);
  }
  function readableStreamError(stream, e) {
    stream.state = 'errored';
    stream.storedError = e;
    const reader = stream.reader;
    if (!reader) return;
    const requests = reader.readRequests;
    reader.readRequests = [];
    for (const request of requests) request.reject(e);
    handled(reader.closed.promise);
    reader.closed.reject(e);
  }
  function readableStreamCancel(stream, reason) {
    stream.disturbed = true;
    if (stream.state === 'closed') return PromiseResolve(undefined);
    if (stream.state === 'errored') return PromiseReject(stream.storedError);
    readableStreamClose(stream);
    const reader = stream.reader;
    if (reader && reader.byob) {
      const requests = reader.readRequests;
      reader.readRequests = [];
      for (const request of requests) request.resolve({ value: undefined, done: true });
    }
    const c = stream.controller;
    if (c.pendingPullIntos) byteClearPending(c);
    c.queue = [];
    c.queueTotal = 0;
    const result = c.cancelAlgorithm(reason);
    readableClearAlgorithms(c);
    return then(result, () => undefined);
  }
  function readerRead(reader) {
    const stream = reader.stream;
    if (!stream) return PromiseReject(new TypeError('The reader has been released'));
    stream.disturbed = true;
    if (stream.state === 'closed') return PromiseResolve({ value: undefined, done: true });
    if (stream.state === 'errored') return PromiseReject(stream.storedError);
    const c = stream.controller;
    if (c.pendingPullIntos) return byteDefaultRead(c, reader);
    if (c.queue.length > 0) {
      const chunk = dequeueValue(c);
      if (c.closeRequested && c.queue.length === 0) {
        readableClearAlgorithms(c);
        readableStreamClose(stream);
      } else {
        readableCallPullIfNeeded(c);
      }
      return PromiseResolve({ value: chunk, done: false });
    }
    const request = deferred();
    reader.readRequests.push(request);
    readableCallPullIfNeeded(c);
    return request.promise;
  }
  const kLockedMessage =
    'ReadableStreamDefaultReader constructor can only accept readable streams that are not yet locked to a reader';
  function acquireReader(stream, prefix) {
    if (stream.reader) throw new TypeError((prefix || '') + kLockedMessage);
    const reader = { kind: 'reader', stream, readRequests: [], closed: deferred() };
    stream.reader = reader;
    if (stream.onLock) stream.onLock();
    if (stream.state === 'closed') reader.closed.resolve(undefined);
    else if (stream.state === 'errored') { handled(reader.closed.promise); reader.closed.reject(stream.storedError); }
    return reader;
  }
  function readerRelease(reader) {
    const stream = reader.stream;
    if (!stream) return;
    const error = new TypeError('The reader has been released');
    if (!reader.closed.settled) reader.closed.reject(error);
    else reader.closed = rejectedDeferred(error);
    handled(reader.closed.promise);
    const requests = reader.readRequests;
    reader.readRequests = [];
    for (const request of requests) request.reject(error);
    stream.reader = null;
    reader.stream = null;
    // What a released reader asked the source for is for no one now.
    if (stream.controller && stream.controller.pendingPullIntos) byteClearPending(stream.controller);
  }

  // A readable stream over the given algorithms (the readable side of a
  // transform, a branch of a tee).
  function createReadable(start, pull, cancel, hwm, size) {
    internalCreation = true;
    let stream;
    try { stream = new ReadableStream(); } finally { internalCreation = false; }
    const r = records.get(stream);
    setUpReadableController(r, start, pull, cancel, hwm === undefined ? 1 : hwm, size || (() => 1));
    return r;
  }
  function setUpReadableController(stream, start, pull, cancel, hwm, size) {
    const c = {
      kind: 'readable-controller', stream, queue: [], queueTotal: 0, hwm, size,
      started: false, pulling: false, pullAgain: false, closeRequested: false,
      pullAlgorithm: pull, cancelAlgorithm: cancel,
    };
    stream.controller = c;
    const controller = brand(Object.create(ReadableStreamDefaultController.prototype), c);
    let startResult;
    startResult = start(controller);
    then(PromiseResolve(startResult), () => {
      c.started = true;
      readableCallPullIfNeeded(c);
    }, (e) => readableControllerError(c, e));
  }

  class ReadableStreamDefaultController {
    constructor() { throw new TypeError('Illegal constructor'); }
    get desiredSize() { return readableDesiredSize(record(this, 'readable-controller')); }
    close() {
      const c = record(this, 'readable-controller');
      if (!readableCanCloseOrEnqueue(c)) throw new TypeError('The stream is not in a state that permits close');
      readableControllerClose(c);
    }
    enqueue(chunk) {
      const c = record(this, 'readable-controller');
      if (!readableCanCloseOrEnqueue(c)) throw new TypeError('The stream is not in a state that permits enqueue');
      readableControllerEnqueue(c, chunk);
    }
    error(e) { readableControllerError(record(this, 'readable-controller'), e); }
  }
  defineToStringTag(ReadableStreamDefaultController, 'ReadableStreamDefaultController');

  class ReadableStream {
    constructor(underlyingSource, strategy) {
      const r = { kind: 'readable', state: 'readable', reader: null, storedError: undefined, disturbed: false, controller: null };
      brand(this, r);
      if (internalCreation) return;
      if (underlyingSource === null) throw new TypeError('The underlying source is null');
      const source = underlyingSource === undefined ? {} : dictionary(underlyingSource, 'underlying source');
      strategy = dictionary(strategy, 'strategy');
      const type = source.type;
      if (type !== undefined && String(type) !== 'bytes')
        throw new TypeError(`'${String(type)}' is not a valid stream type`);
      if (type !== undefined) {
        if (strategy.size !== undefined) throw new RangeError('The strategy for a byte stream cannot have a size function');
        const hwm = highWaterMark(strategy, 0);
        let autoAllocate = source.autoAllocateChunkSize;
        if (autoAllocate !== undefined) {
          autoAllocate = Number(autoAllocate);
          if (!(autoAllocate >= 1) || autoAllocate === Infinity) throw new TypeError('autoAllocateChunkSize must be a positive integer');
          autoAllocate = Math.floor(autoAllocate);
        }
        const start = memberFunction(source, 'start');
        const pull = memberFunction(source, 'pull');
        const cancel = memberFunction(source, 'cancel');
        setUpByteController(r,
          (controller) => start ? start.call(source, controller) : undefined,
          () => promiseCall(source, pull, [r.controller.object]),
          (reason) => promiseCall(source, cancel, [reason]),
          hwm, autoAllocate);
        return;
      }
      const size = sizeAlgorithm(strategy);
      const hwm = highWaterMark(strategy, 1);
      const start = memberFunction(source, 'start');
      const pull = memberFunction(source, 'pull');
      const cancel = memberFunction(source, 'cancel');
      setUpReadableController(r,
        (controller) => start ? start.call(source, controller) : undefined,
        () => promiseCall(source, pull, [r.controller.object]),
        (reason) => promiseCall(source, cancel, [reason]),
        hwm, size);
    }
    static from(asyncIterable) {
      if (asyncIterable === null || asyncIterable === undefined)
        throw new TypeError('The value is not iterable');
      if (records.get(asyncIterable) && records.get(asyncIterable).kind === 'readable') return asyncIterable;
      let method = asyncIterable[Symbol.asyncIterator];
      if (method === undefined || method === null) method = asyncIterable[Symbol.iterator];
      if (typeof method !== 'function') throw new TypeError('The value is not iterable');
      const iterator = method.call(asyncIterable);
      if (typeof iterator !== 'object' || iterator === null) throw new TypeError('The iterator is not an object');
      const next = iterator.next;
      const r = createReadable(() => undefined, () => {
        let result;
        try { result = next.call(iterator); } catch (e) { return PromiseReject(e); }
        return then(PromiseResolve(result), (step) => {
          if (typeof step !== 'object' || step === null) throw new TypeError('The iterator result is not an object');
          if (step.done) { readableControllerClose(r.controller); return; }
          return then(PromiseResolve(step.value), (value) => readableControllerEnqueue(r.controller, value));
        });
      }, (reason) => {
        const ret = iterator.return;
        if (ret === undefined || ret === null) return PromiseResolve(undefined);
        return then(promiseCall(iterator, ret, [reason]), (result) => {
          if (typeof result !== 'object' || result === null) throw new TypeError('The iterator result is not an object');
        });
      }, 0);
      return r.object;
    }
    get locked() { return record(this, 'readable').reader !== null; }
    cancel(reason) {
      let r;
      try { r = record(this, 'readable'); } catch (e) { return PromiseReject(e); }
      if (r.reader) return PromiseReject(new TypeError('Cannot cancel a locked stream'));
      return readableStreamCancel(r, reason);
    }
    getReader(options) {
      const r = record(this, 'readable');
      options = dictionary(options, 'options');
      if (options.mode !== undefined) {
        if (String(options.mode) === 'byob') return makeByobReader(r, "Failed to execute 'getReader' on 'ReadableStream': ");
        throw new TypeError(`'${String(options.mode)}' is not a valid reader mode`);
      }
      return makeReader(r, "Failed to execute 'getReader' on 'ReadableStream': ");
    }
    pipeThrough(transform, options) {
      const r = record(this, 'readable');
      transform = dictionary(transform, 'transform');
      const readable = transform.readable;
      const writable = transform.writable;
      const readableRecord = records.get(readable);
      const writableRecord = records.get(writable);
      if (!readableRecord || readableRecord.kind !== 'readable') throw new TypeError("The transform's readable is not a ReadableStream");
      if (!writableRecord || writableRecord.kind !== 'writable') throw new TypeError("The transform's writable is not a WritableStream");
      if (r.reader) throw new TypeError('Cannot pipe a locked stream');
      if (writableRecord.writer) throw new TypeError('Cannot pipe to a locked stream');
      handled(pipe(r, writableRecord, pipeOptions(options)));
      return readable;
    }
    pipeTo(destination, options) {
      let r, w, parsed;
      try {
        r = record(this, 'readable');
        w = record(destination, 'writable');
        parsed = pipeOptions(options);
      } catch (e) {
        return PromiseReject(e);
      }
      if (r.reader) return PromiseReject(new TypeError('Cannot pipe a locked stream'));
      if (w.writer) return PromiseReject(new TypeError('Cannot pipe to a locked stream'));
      return pipe(r, w, parsed);
    }
    tee() {
      const [a, b] = tee(record(this, 'readable'));
      return [a.object, b.object];
    }
    values(options) {
      const r = record(this, 'readable');
      options = dictionary(options, 'options');
      return iterate(acquireReader(r), !!options.preventCancel);
    }
    [Symbol.asyncIterator](options) { return this.values(options); }
  }
  defineToStringTag(ReadableStream, 'ReadableStream');

  function makeReader(r, prefix) {
    const reader = acquireReader(r, prefix);
    internalCreation = true;
    try { return brand(new ReadableStreamDefaultReader(), reader); } finally { internalCreation = false; }
  }

  class ReadableStreamDefaultReader {
    constructor(stream) {
      if (internalCreation) return;
      const r = record(stream, 'readable');
      brand(this, acquireReader(r, "Failed to construct 'ReadableStreamDefaultReader': "));
    }
    get closed() {
      let reader;
      try { reader = record(this, 'reader'); } catch (e) { return PromiseReject(e); }
      return reader.closed.promise;
    }
    read() {
      let reader;
      try { reader = record(this, 'reader'); } catch (e) { return PromiseReject(e); }
      return readerRead(reader);
    }
    cancel(reason) {
      let reader;
      try { reader = record(this, 'reader'); } catch (e) { return PromiseReject(e); }
      if (!reader.stream) return PromiseReject(new TypeError('The reader has been released'));
      return readableStreamCancel(reader.stream, reason);
    }
    releaseLock() { readerRelease(record(this, 'reader')); }
  }
  defineToStringTag(ReadableStreamDefaultReader, 'ReadableStreamDefaultReader');


  // ---- Readable byte streams ----
  // A byte stream's queue holds { buffer, byteOffset, byteLength } of
  // buffers taken from their enqueuers; reads of a BYOB reader are
  // "pull-into" descriptors the source fills through byobRequest.
  // The enqueuer's (or reader's) buffer is detached, as the web's streams do.
  const takeBuffer = native.transfer;
  function setUpByteController(stream, start, pull, cancel, hwm, autoAllocate) {
    const c = {
      kind: 'byte-controller', stream, queue: [], queueTotal: 0, hwm, size: byteLengthSize,
      started: false, pulling: false, pullAgain: false, closeRequested: false,
      pullAlgorithm: pull, cancelAlgorithm: cancel,
      pendingPullIntos: [], autoAllocate, byobRequest: null,
    };
    stream.controller = c;
    const controller = brand(Object.create(ReadableByteStreamController.prototype), c);
    then(PromiseResolve(start(controller)), () => {
      c.started = true;
      readableCallPullIfNeeded(c);
    }, (e) => readableControllerError(c, e));
  }
  function createByteReadable(start, pull, cancel, hwm) {
    internalCreation = true;
    let stream;
    try { stream = new ReadableStream(); } finally { internalCreation = false; }
    const r = records.get(stream);
    setUpByteController(r, start, pull, cancel, hwm || 0, undefined);
    return r;
  }
  function byteInvalidateRequest(c) {
    if (!c.byobRequest) return;
    c.byobRequest.controller = null;
    c.byobRequest.view = null;
    c.byobRequest = null;
  }
  function byteClearPending(c) {
    byteInvalidateRequest(c);
    c.pendingPullIntos = [];
  }
  function byteHandleQueueDrain(c) {
    if (c.queueTotal === 0 && c.closeRequested) {
      readableClearAlgorithms(c);
      readableStreamClose(c.stream);
    } else {
      readableCallPullIfNeeded(c);
    }
  }
  function viewOf(d) {
    return new d.ctor(d.buffer, d.byteOffset, d.bytesFilled / d.elementSize);
  }
  // Moves queued bytes into `d`; true once it holds at least one element.
  function byteFillFromQueue(c, d) {
    const maxCopy = Math.min(c.queueTotal, d.byteLength - d.bytesFilled);
    const maxFilled = d.bytesFilled + maxCopy;
    const aligned = maxFilled - (maxFilled % d.elementSize);
    let remaining = maxCopy;
    let ready = false;
    if (aligned >= d.elementSize) {
      remaining = aligned - d.bytesFilled;
      ready = true;
    }
    while (remaining > 0) {
      const head = c.queue[0];
      const n = Math.min(remaining, head.byteLength);
      new U8(d.buffer, d.byteOffset + d.bytesFilled, n).set(new U8(head.buffer, head.byteOffset, n));
      if (head.byteLength === n) c.queue.shift();
      else { head.byteOffset += n; head.byteLength -= n; }
      c.queueTotal -= n;
      d.bytesFilled += n;
      remaining -= n;
    }
    return ready;
  }
  function byteCommit(c, d) {
    const stream = c.stream;
    const done = stream.state === 'closed';
    const reader = stream.reader;
    if (!reader || reader.readRequests.length === 0) return;
    const value = done && d.readerType === 'default' ? undefined : viewOf(d);
    reader.readRequests.shift().resolve({ value, done });
  }
  function byteProcessPending(c) {
    while (c.pendingPullIntos.length > 0 && c.queueTotal > 0) {
      const d = c.pendingPullIntos[0];
      if (!byteFillFromQueue(c, d)) return;
      c.pendingPullIntos.shift();
      byteCommit(c, d);
    }
  }
  function byteEnqueue(c, chunk) {
    const stream = c.stream;
    if (c.closeRequested || stream.state !== 'readable') return;
    const byteOffset = chunk.byteOffset, byteLength = chunk.byteLength;
    const buffer = takeBuffer(chunk.buffer);
    byteInvalidateRequest(c);
    const reader = stream.reader;
    if (reader && !reader.byob && reader.readRequests.length > 0) {
      // A default reader waiting: an auto-allocated pull-into it made is no
      // longer needed.
      if (c.pendingPullIntos.length > 0 && c.pendingPullIntos[0].readerType === 'default') c.pendingPullIntos.shift();
      if (c.queueTotal > 0) {
        c.queue.push({ buffer, byteOffset, byteLength });
        c.queueTotal += byteLength;
        byteReadFromQueue(c, reader.readRequests.shift());
      } else {
        reader.readRequests.shift().resolve({ value: new U8(buffer, byteOffset, byteLength), done: false });
      }
    } else {
      c.queue.push({ buffer, byteOffset, byteLength });
      c.queueTotal += byteLength;
      if (reader && reader.byob) byteProcessPending(c);
    }
    readableCallPullIfNeeded(c);
  }
  function byteReadFromQueue(c, request) {
    const entry = c.queue.shift();
    c.queueTotal -= entry.byteLength;
    byteHandleQueueDrain(c);
    request.resolve({ value: new U8(entry.buffer, entry.byteOffset, entry.byteLength), done: false });
  }
  function byteClose(c) {
    const stream = c.stream;
    if (c.closeRequested || stream.state !== 'readable') return;
    if (c.queueTotal > 0) { c.closeRequested = true; return; }
    if (c.pendingPullIntos.length > 0) {
      const first = c.pendingPullIntos[0];
      if (first.bytesFilled % first.elementSize !== 0) {
        const e = new TypeError('Insufficient bytes to fill elements in the given buffer');
        readableControllerError(c, e);
        throw e;
      }
    }
    readableClearAlgorithms(c);
    readableStreamClose(stream);
  }
  // The engine's own sources end so: reads of a BYOB reader still waiting
  // end, empty, as a source's respond(0) would end them.
  function byteCloseFromSource(c) {
    byteClose(c);
    if (c.stream.state === 'closed' && c.pendingPullIntos.length > 0) byteRespondInternal(c, 0);
  }
  // A default reader's read of a byte stream.
  function byteDefaultRead(c, reader) {
    if (c.queueTotal > 0) {
      const request = deferred();
      byteReadFromQueue(c, request);
      return request.promise;
    }
    if (c.autoAllocate !== undefined) {
      let buffer;
      try { buffer = new AB(c.autoAllocate); } catch (e) { return PromiseReject(e); }
      c.pendingPullIntos.push({ buffer, byteOffset: 0, byteLength: c.autoAllocate, bytesFilled: 0,
        elementSize: 1, ctor: U8, readerType: 'default' });
    }
    const request = deferred();
    reader.readRequests.push(request);
    readableCallPullIfNeeded(c);
    return request.promise;
  }
  function byobRead(reader, view) {
    const stream = reader.stream;
    stream.disturbed = true;
    if (stream.state === 'errored') return PromiseReject(stream.storedError);
    const c = stream.controller;
    const elementSize = view.BYTES_PER_ELEMENT || 1;
    const ctor = view instanceof DataView ? DataView : view.constructor;
    // Offsets first: taking the buffer empties the view.
    const byteOffset = view.byteOffset, byteLength = view.byteLength;
    const d = { buffer: takeBuffer(view.buffer), byteOffset, byteLength,
      bytesFilled: 0, elementSize, ctor, readerType: 'byob' };
    if (c.pendingPullIntos.length > 0) {
      c.pendingPullIntos.push(d);
      const request = deferred();
      reader.readRequests.push(request);
      return request.promise;
    }
    if (stream.state === 'closed') return PromiseResolve({ value: new ctor(d.buffer, d.byteOffset, 0), done: true });
    if (c.queueTotal > 0) {
      if (byteFillFromQueue(c, d)) {
        const filled = viewOf(d);
        byteHandleQueueDrain(c);
        return PromiseResolve({ value: filled, done: false });
      }
      if (c.closeRequested) {
        const e = new TypeError('Insufficient bytes to fill elements in the given buffer');
        readableControllerError(c, e);
        return PromiseReject(e);
      }
    }
    c.pendingPullIntos.push(d);
    const request = deferred();
    reader.readRequests.push(request);
    readableCallPullIfNeeded(c);
    return request.promise;
  }
  function byteRespondInternal(c, bytesWritten) {
    const d = c.pendingPullIntos[0];
    byteInvalidateRequest(c);
    if (c.stream.state === 'closed') {
      // Every read still waiting ends, empty.
      const reader = c.stream.reader;
      if (reader && reader.byob) {
        while (reader.readRequests.length > 0 && c.pendingPullIntos.length > 0)
          byteCommit(c, c.pendingPullIntos.shift());
      }
    } else {
      d.bytesFilled += bytesWritten;
      if (d.bytesFilled >= d.elementSize) {
        c.pendingPullIntos.shift();
        const remainder = d.bytesFilled % d.elementSize;
        if (remainder > 0) {
          const end = d.byteOffset + d.bytesFilled;
          c.queue.push({ buffer: d.buffer.slice(end - remainder, end), byteOffset: 0, byteLength: remainder });
          c.queueTotal += remainder;
          d.bytesFilled -= remainder;
        }
        byteCommit(c, d);
        byteProcessPending(c);
      }
    }
    readableCallPullIfNeeded(c);
  }
  function checkView(view, what) {
    if (!isView(view)) throw new TypeError(`The ${what} is not an ArrayBufferView`);
  }

  class ReadableByteStreamController {
    constructor() { throw new TypeError('Illegal constructor'); }
    get byobRequest() {
      const c = record(this, 'byte-controller');
      if (!c.byobRequest && c.pendingPullIntos.length > 0) {
        const d = c.pendingPullIntos[0];
        const view = new U8(d.buffer, d.byteOffset + d.bytesFilled, d.byteLength - d.bytesFilled);
        const request = { kind: 'byob-request', controller: c, view };
        brand(Object.create(ReadableStreamBYOBRequest.prototype), request);
        c.byobRequest = request;
      }
      return c.byobRequest ? c.byobRequest.object : null;
    }
    get desiredSize() { return readableDesiredSize(record(this, 'byte-controller')); }
    close() {
      const c = record(this, 'byte-controller');
      if (c.closeRequested) throw new TypeError('The stream has already been closed');
      if (c.stream.state !== 'readable') throw new TypeError('The stream is not in a state that permits close');
      byteClose(c);
    }
    enqueue(chunk) {
      const c = record(this, 'byte-controller');
      checkView(chunk, 'chunk');
      if (chunk.byteLength === 0) throw new TypeError('The chunk is empty');
      if (chunk.buffer.byteLength === 0) throw new TypeError("The chunk's buffer is detached");
      if (c.closeRequested) throw new TypeError('The stream is closed or draining');
      if (c.stream.state !== 'readable') throw new TypeError('The stream is not in a state that permits enqueue');
      byteEnqueue(c, chunk);
    }
    error(e) { readableControllerError(record(this, 'byte-controller'), e); }
  }
  defineToStringTag(ReadableByteStreamController, 'ReadableByteStreamController');

  class ReadableStreamBYOBRequest {
    constructor() { throw new TypeError('Illegal constructor'); }
    get view() { return record(this, 'byob-request').view; }
    respond(bytesWritten) {
      const request = record(this, 'byob-request');
      const c = request.controller;
      if (!c) throw new TypeError('This BYOB request has been invalidated');
      bytesWritten = Number(bytesWritten);
      if (!(bytesWritten >= 0) || bytesWritten === Infinity || Math.floor(bytesWritten) !== bytesWritten)
        throw new TypeError('bytesWritten must be a non-negative integer');
      const d = c.pendingPullIntos[0];
      if (c.stream.state === 'closed') {
        if (bytesWritten !== 0) throw new TypeError('bytesWritten must be 0 when calling respond() on a closed stream');
      } else {
        if (bytesWritten === 0) throw new TypeError('bytesWritten must be greater than 0 when calling respond() on a readable stream');
        if (d.bytesFilled + bytesWritten > d.byteLength) throw new RangeError('bytesWritten out of range');
      }
      byteRespondInternal(c, bytesWritten);
    }
    respondWithNewView(view) {
      const request = record(this, 'byob-request');
      checkView(view, 'view');
      const c = request.controller;
      if (!c) throw new TypeError('This BYOB request has been invalidated');
      const d = c.pendingPullIntos[0];
      if (c.stream.state === 'closed') {
        if (view.byteLength !== 0) throw new TypeError("The view's length must be 0 when calling respondWithNewView() on a closed stream");
      } else if (view.byteLength === 0) {
        throw new TypeError("The view's length must be greater than 0 when calling respondWithNewView() on a readable stream");
      }
      if (d.byteOffset + d.bytesFilled !== view.byteOffset) throw new RangeError('The region specified by view does not match byobRequest');
      if (d.buffer.byteLength !== view.buffer.byteLength) throw new RangeError('The buffer of view has different capacity than byobRequest');
      if (d.bytesFilled + view.byteLength > d.byteLength) throw new RangeError('The region specified by view is larger than byobRequest');
      d.buffer = takeBuffer(view.buffer);
      byteRespondInternal(c, view.byteLength);
    }
  }
  defineToStringTag(ReadableStreamBYOBRequest, 'ReadableStreamBYOBRequest');

  function acquireByobReader(r, prefix) {
    if (!r.controller || !r.controller.pendingPullIntos)
      throw new TypeError((prefix || '') + 'Cannot use a BYOB reader with a non-byte stream');
    const reader = acquireReader(r, prefix);
    reader.byob = true;
    reader.kind = 'byob-reader';
    return reader;
  }
  function makeByobReader(r, prefix) {
    const reader = acquireByobReader(r, prefix);
    internalCreation = true;
    try { return brand(new ReadableStreamBYOBReader(), reader); } finally { internalCreation = false; }
  }

  class ReadableStreamBYOBReader {
    constructor(stream) {
      if (internalCreation) return;
      const r = record(stream, 'readable');
      brand(this, acquireByobReader(r, "Failed to construct 'ReadableStreamBYOBReader': "));
    }
    get closed() {
      let reader;
      try { reader = record(this, 'byob-reader'); } catch (e) { return PromiseReject(e); }
      return reader.closed.promise;
    }
    read(view) {
      let reader;
      try {
        reader = record(this, 'byob-reader');
        checkView(view, 'view');
        if (view.byteLength === 0) throw new TypeError('The view is empty');
        if (view.buffer.byteLength === 0) throw new TypeError("The view's buffer is detached");
      } catch (e) { return PromiseReject(e); }
      if (!reader.stream) return PromiseReject(new TypeError('The reader has been released'));
      return byobRead(reader, view);
    }
    cancel(reason) {
      let reader;
      try { reader = record(this, 'byob-reader'); } catch (e) { return PromiseReject(e); }
      if (!reader.stream) return PromiseReject(new TypeError('The reader has been released'));
      return readableStreamCancel(reader.stream, reason);
    }
    releaseLock() { readerRelease(record(this, 'byob-reader')); }
  }
  defineToStringTag(ReadableStreamBYOBReader, 'ReadableStreamBYOBReader');

  const AsyncIteratorPrototype = Object.getPrototypeOf(Object.getPrototypeOf(async function* () {}).prototype);
  const StreamIteratorPrototype = Object.create(AsyncIteratorPrototype);
  function iterate(reader, preventCancel) {
    let finished = false;
    let ongoing = null;
    const iterator = Object.create(StreamIteratorPrototype);
    function nextStep() {
      if (finished) return PromiseResolve({ value: undefined, done: true });
      return then(readerRead(reader), (result) => {
        if (result.done) { finished = true; readerRelease(reader); }
        return result;
      }, (e) => { finished = true; readerRelease(reader); throw e; });
    }
    function returnStep(value) {
      if (finished) return PromiseResolve({ value, done: true });
      finished = true;
      if (!reader.stream) return PromiseResolve({ value, done: true });
      if (!preventCancel) {
        const stream = reader.stream;
        const result = readableStreamCancel(stream, value);
        readerRelease(reader);
        return then(result, () => ({ value, done: true }));
      }
      readerRelease(reader);
      return PromiseResolve({ value, done: true });
    }
    // Calls wait for the one before, as async iterators do.
    iterator.next = () => {
      ongoing = ongoing ? then(ongoing, nextStep, nextStep) : nextStep();
      return ongoing;
    };
    iterator.return = (value) => {
      ongoing = ongoing ? then(ongoing, () => returnStep(value), () => returnStep(value)) : returnStep(value);
      return ongoing;
    };
    return iterator;
  }

  function tee(stream) {
    const reader = acquireReader(stream);
    let reading = false, readAgain = false;
    let canceled1 = false, canceled2 = false;
    let reason1, reason2;
    let branch1, branch2;
    const cancelled = deferred();
    function pull() {
      if (reading) { readAgain = true; return PromiseResolve(undefined); }
      reading = true;
      then(readerRead(reader), (result) => {
        // Chunks reach the branches in a microtask of their own, as the web's tee does.
        queueMicrotask(() => {
          reading = false;
          if (result.done) {
            if (!canceled1) readableControllerClose(branch1.controller);
            if (!canceled2) readableControllerClose(branch2.controller);
            if (!canceled1 || !canceled2) cancelled.resolve(undefined);
            return;
          }
          // Bytes are copied for the second branch, so neither sees the other's changes.
          const second = stream.controller.pendingPullIntos && isView(result.value) ? new U8(result.value) : result.value;
          if (!canceled1) readableControllerEnqueue(branch1.controller, result.value);
          if (!canceled2) readableControllerEnqueue(branch2.controller, second);
          if (readAgain) { readAgain = false; pull(); }
        });
      }, () => { reading = false; });
      return PromiseResolve(undefined);
    }
    function cancel1(reason) {
      canceled1 = true;
      reason1 = reason;
      if (canceled2) cancelled.resolve(readableStreamCancel(stream, [reason1, reason2]));
      return cancelled.promise;
    }
    function cancel2(reason) {
      canceled2 = true;
      reason2 = reason;
      if (canceled1) cancelled.resolve(readableStreamCancel(stream, [reason1, reason2]));
      return cancelled.promise;
    }
    branch1 = createReadable(() => undefined, pull, cancel1);
    branch2 = createReadable(() => undefined, pull, cancel2);
    then(reader.closed.promise, undefined, (e) => {
      readableControllerError(branch1.controller, e);
      readableControllerError(branch2.controller, e);
      if (!canceled1 || !canceled2) cancelled.resolve(undefined);
    });
    return [branch1, branch2];
  }

  function pipeOptions(options) {
    options = dictionary(options, 'options');
    const signal = options.signal;
    if (signal !== undefined && !(signal instanceof global.AbortSignal))
      throw new TypeError("The 'signal' member is not an AbortSignal");
    return {
      preventClose: !!options.preventClose,
      preventAbort: !!options.preventAbort,
      preventCancel: !!options.preventCancel,
      signal,
    };
  }

  // source.pipeTo(dest): chunks move while the writer is ready; the first
  // of an error, a close or an abort on either side shuts the pipe down.
  function pipe(source, dest, options) {
    const reader = acquireReader(source);
    const writer = acquireWriter(dest);
    source.disturbed = true;
    let shuttingDown = false;
    let currentWrite = PromiseResolve(undefined);
    const done = deferred();
    let abortListener = null;
    function finalize(isError, error) {
      writerRelease(writer);
      readerRelease(reader);
      if (abortListener) options.signal.removeEventListener('abort', abortListener);
      if (isError) done.reject(error);
      else done.resolve(undefined);
    }
    function waitForWrites() {
      const last = currentWrite;
      return then(last, () => (last === currentWrite ? undefined : waitForWrites()),
        () => (last === currentWrite ? undefined : waitForWrites()));
    }
    function shutdown(action, isError, error) {
      if (shuttingDown) return;
      shuttingDown = true;
      const finish = () => {
        if (!action) { finalize(isError, error); return; }
        then(action(), () => finalize(isError, error), (e) => finalize(true, e));
      };
      if (dest.state === 'writable' && !closeQueuedOrInFlight(dest)) then(waitForWrites(), finish);
      else finish();
    }
    function step() {
      if (shuttingDown) return;
      then(writer.ready.promise, () => {
        if (shuttingDown) return;
        then(readerRead(reader), (result) => {
          if (result.done) return;
          // A chunk read is written even when the pipe began to shut down
          // meanwhile (the source closed as this chunk was taken).
          if (!writer.stream) return;
          currentWrite = handled(writerWrite(writer, result.value));
          step();
        }, () => {});
      }, () => {});
    }
    if (options.signal) {
      const signal = options.signal;
      const abort = () => {
        const error = signal.reason;
        const actions = [];
        if (!options.preventAbort) actions.push(() => (dest.state === 'writable' ? writableAbort(dest, error) : PromiseResolve(undefined)));
        if (!options.preventCancel) actions.push(() => (source.state === 'readable' ? readableStreamCancel(source, error) : PromiseResolve(undefined)));
        shutdown(actions.length ? () => PromiseAll(actions.map((a) => a())) : null, true, error);
      };
      if (signal.aborted) { abort(); return done.promise; }
      abortListener = abort;
      signal.addEventListener('abort', abortListener);
    }
    // Errors and closes of either side, as they happen.
    function sourceErrored(e) {
      if (!options.preventAbort) shutdown(() => writableAbort(dest, e), true, e);
      else shutdown(null, true, e);
    }
    function destErrored(e) {
      if (!options.preventCancel) shutdown(() => readableStreamCancel(source, e), true, e);
      else shutdown(null, true, e);
    }
    function sourceClosed() {
      if (!options.preventClose) shutdown(() => writerCloseWithErrorPropagation(writer), false);
      else shutdown(null, false);
    }
    if (source.state === 'errored') sourceErrored(source.storedError);
    else if (dest.state === 'errored' || dest.state === 'erroring') destErrored(dest.storedError);
    else if (source.state === 'closed') sourceClosed();
    else if (closeQueuedOrInFlight(dest) || dest.state === 'closed') {
      const error = new TypeError('The destination is closed');
      if (!options.preventCancel) shutdown(() => readableStreamCancel(source, error), true, error);
      else shutdown(null, true, error);
    }
    if (!shuttingDown) {
      then(reader.closed.promise, sourceClosed, sourceErrored);
      then(writer.closed.promise, undefined, destErrored);
      step();
    }
    return done.promise;
  }

  // ---- Writable streams ----
  const CLOSE = {};

  function closeQueuedOrInFlight(stream) {
    return stream.closeRequest !== null || stream.inFlightClose !== null;
  }
  function hasOperationInFlight(stream) {
    return stream.inFlightWrite !== null || stream.inFlightClose !== null;
  }
  function writableDesiredSize(c) { return c.hwm - c.queueTotal; }
  function writableAbort(stream, reason) {
    if (stream.state === 'closed' || stream.state === 'errored') return PromiseResolve(undefined);
    stream.controller.abortController.abort(reason);
    if (stream.state === 'closed' || stream.state === 'errored') return PromiseResolve(undefined);
    if (stream.pendingAbort) return stream.pendingAbort.promise;
    const wasAlreadyErroring = stream.state === 'erroring';
    if (wasAlreadyErroring) reason = undefined;
    const d = deferred();
    stream.pendingAbort = { promise: d.promise, resolve: d.resolve, reject: d.reject, reason, wasAlreadyErroring };
    if (!wasAlreadyErroring) writableStartErroring(stream, reason);
    return d.promise;
  }
  function writableClose(stream) {
    if (stream.state === 'closed' || stream.state === 'errored')
      return PromiseReject(new TypeError('The stream is closed or errored'));
    const d = deferred();
    stream.closeRequest = d;
    if (stream.writer && stream.backpressure && stream.state === 'writable') stream.writer.ready.resolve(undefined);
    const c = stream.controller;
    c.queue.push({ chunk: CLOSE, size: 0 });
    writableAdvanceQueueIfNeeded(c);
    return d.promise;
  }
  function writableStartErroring(stream, reason) {
    const c = stream.controller;
    stream.state = 'erroring';
    stream.storedError = reason;
    const writer = stream.writer;
    if (writer) writerEnsureReadyRejected(writer, reason);
    if (!hasOperationInFlight(stream) && c.started) writableFinishErroring(stream);
  }
  function writableFinishErroring(stream) {
    stream.state = 'errored';
    const c = stream.controller;
    c.queue = [];
    c.queueTotal = 0;
    const requests = stream.writeRequests;
    stream.writeRequests = [];
    for (const request of requests) request.reject(stream.storedError);
    const abort = stream.pendingAbort;
    if (!abort) { writableRejectCloseAndClosed(stream); return; }
    stream.pendingAbort = null;
    if (abort.wasAlreadyErroring) {
      abort.reject(stream.storedError);
      writableRejectCloseAndClosed(stream);
      return;
    }
    const result = c.abortAlgorithm(abort.reason);
    writableClearAlgorithms(c);
    then(result, () => {
      abort.resolve(undefined);
      writableRejectCloseAndClosed(stream);
    }, (e) => {
      abort.reject(e);
      writableRejectCloseAndClosed(stream);
    });
  }
  function writableRejectCloseAndClosed(stream) {
    if (stream.closeRequest) {
      stream.closeRequest.reject(stream.storedError);
      stream.closeRequest = null;
    }
    const writer = stream.writer;
    if (writer) {
      handled(writer.closed.promise);
      writer.closed.reject(stream.storedError);
    }
  }
  function writableDealWithRejection(stream, error) {
    if (stream.state === 'writable') { writableStartErroring(stream, error); return; }
    writableFinishErroring(stream);
  }
  function writableUpdateBackpressure(stream, backpressure) {
    const writer = stream.writer;
    if (writer && backpressure !== stream.backpressure) {
      if (backpressure) writer.ready = deferred();
      else writer.ready.resolve(undefined);
    }
    stream.backpressure = backpressure;
  }
  function writableClearAlgorithms(c) {
    c.writeAlgorithm = () => PromiseResolve(undefined);
    c.closeAlgorithm = () => PromiseResolve(undefined);
    c.abortAlgorithm = () => PromiseResolve(undefined);
    c.size = () => 1;
  }
  function writableErrorIfNeeded(c, error) {
    if (c.stream.state === 'writable') {
      writableClearAlgorithms(c);
      writableStartErroring(c.stream, error);
    }
  }
  function writableAdvanceQueueIfNeeded(c) {
    const stream = c.stream;
    if (!c.started || stream.inFlightWrite !== null) return;
    if (stream.state === 'erroring') { writableFinishErroring(stream); return; }
    if (c.queue.length === 0) return;
    const chunk = c.queue[0].chunk;
    if (chunk === CLOSE) {
      stream.inFlightClose = stream.closeRequest;
      stream.closeRequest = null;
      dequeueValue(c);
      const result = c.closeAlgorithm();
      writableClearAlgorithms(c);
      then(result, () => {
        stream.inFlightClose.resolve(undefined);
        stream.inFlightClose = null;
        if (stream.state === 'erroring') {
          stream.storedError = undefined;
          if (stream.pendingAbort) { stream.pendingAbort.resolve(undefined); stream.pendingAbort = null; }
        }
        stream.state = 'closed';
        if (stream.writer) stream.writer.closed.resolve(undefined);
      }, (e) => {
        stream.inFlightClose.reject(e);
        stream.inFlightClose = null;
        if (stream.pendingAbort) { stream.pendingAbort.reject(e); stream.pendingAbort = null; }
        writableDealWithRejection(stream, e);
      });
      return;
    }
    stream.inFlightWrite = stream.writeRequests.shift();
    then(c.writeAlgorithm(chunk), () => {
      stream.inFlightWrite.resolve(undefined);
      stream.inFlightWrite = null;
      dequeueValue(c);
      if (!closeQueuedOrInFlight(stream) && stream.state === 'writable')
        writableUpdateBackpressure(stream, writableDesiredSize(c) <= 0);
      writableAdvanceQueueIfNeeded(c);
    }, (e) => {
      if (stream.state === 'writable') writableClearAlgorithms(c);
      stream.inFlightWrite.reject(e);
      stream.inFlightWrite = null;
      writableDealWithRejection(stream, e);
    });
  }
  function writerEnsureReadyRejected(writer, error) {
    if (writer.ready.settled) writer.ready = rejectedDeferred(error);
    else { handled(writer.ready.promise); writer.ready.reject(error); }
  }
  function writerWrite(writer, chunk) {
    const stream = writer.stream;
    if (!stream) return PromiseReject(new TypeError('The writer has been released'));
    const c = stream.controller;
    let size;
    try {
      size = c.size(chunk);
    } catch (e) {
      writableErrorIfNeeded(c, e);
      size = 1;
    }
    if (stream !== writer.stream) return PromiseReject(new TypeError('The writer has been released'));
    if (stream.state === 'errored') return PromiseReject(stream.storedError);
    if (closeQueuedOrInFlight(stream) || stream.state === 'closed')
      return PromiseReject(new TypeError('The stream is closing or closed'));
    if (stream.state === 'erroring') return PromiseReject(stream.storedError);
    const d = deferred();
    stream.writeRequests.push(d);
    try {
      enqueueValue(c, chunk, size);
    } catch (e) {
      writableErrorIfNeeded(c, e);
      return d.promise;
    }
    if (!closeQueuedOrInFlight(stream) && stream.state === 'writable')
      writableUpdateBackpressure(stream, writableDesiredSize(c) <= 0);
    writableAdvanceQueueIfNeeded(c);
    return d.promise;
  }
  function writerCloseWithErrorPropagation(writer) {
    const stream = writer.stream;
    if (closeQueuedOrInFlight(stream) || stream.state === 'closed') return PromiseResolve(undefined);
    if (stream.state === 'errored') return PromiseReject(stream.storedError);
    return writableClose(stream);
  }
  function acquireWriter(stream) {
    if (stream.writer) throw new TypeError('The stream is locked to a writer');
    const writer = { kind: 'writer', stream, ready: null, closed: null };
    stream.writer = writer;
    const state = stream.state;
    if (state === 'writable') {
      writer.ready = (!closeQueuedOrInFlight(stream) && stream.backpressure) ? deferred() : resolvedDeferred();
      writer.closed = deferred();
    } else if (state === 'erroring') {
      writer.ready = rejectedDeferred(stream.storedError);
      writer.closed = deferred();
    } else if (state === 'closed') {
      writer.ready = resolvedDeferred();
      writer.closed = resolvedDeferred();
    } else {
      writer.ready = rejectedDeferred(stream.storedError);
      writer.closed = rejectedDeferred(stream.storedError);
    }
    return writer;
  }
  function writerRelease(writer) {
    const stream = writer.stream;
    if (!stream) return;
    const error = new TypeError('The writer has been released');
    writerEnsureReadyRejected(writer, error);
    if (!writer.closed.settled) {
      handled(writer.closed.promise);
      writer.closed.reject(error);
    } else {
      writer.closed = rejectedDeferred(error);
    }
    stream.writer = null;
    writer.stream = null;
  }

  function createWritable(start, write, close, abort, hwm, size) {
    internalCreation = true;
    let stream;
    try { stream = new WritableStream(); } finally { internalCreation = false; }
    const w = records.get(stream);
    setUpWritableController(w, start, write, close, abort, hwm === undefined ? 1 : hwm, size || (() => 1));
    return w;
  }
  function setUpWritableController(stream, start, write, close, abort, hwm, size) {
    const c = {
      kind: 'writable-controller', stream, queue: [], queueTotal: 0, hwm, size, started: false,
      writeAlgorithm: write, closeAlgorithm: close, abortAlgorithm: abort,
      abortController: new global.AbortController(),
    };
    stream.controller = c;
    const controller = brand(Object.create(WritableStreamDefaultController.prototype), c);
    writableUpdateBackpressure(stream, writableDesiredSize(c) <= 0);
    const startResult = start(controller);
    then(PromiseResolve(startResult), () => {
      c.started = true;
      writableAdvanceQueueIfNeeded(c);
    }, (e) => {
      c.started = true;
      writableDealWithRejection(stream, e);
    });
  }

  class WritableStreamDefaultController {
    constructor() { throw new TypeError('Illegal constructor'); }
    get signal() { return record(this, 'writable-controller').abortController.signal; }
    error(e) {
      const c = record(this, 'writable-controller');
      if (c.stream.state !== 'writable') return;
      writableErrorIfNeeded(c, e);
    }
  }
  defineToStringTag(WritableStreamDefaultController, 'WritableStreamDefaultController');

  class WritableStream {
    constructor(underlyingSink, strategy) {
      const w = {
        kind: 'writable', state: 'writable', storedError: undefined, writer: null, controller: null,
        inFlightWrite: null, inFlightClose: null, closeRequest: null, pendingAbort: null,
        writeRequests: [], backpressure: false,
      };
      brand(this, w);
      if (internalCreation) return;
      if (underlyingSink === null) throw new TypeError('The underlying sink is null');
      const sink = underlyingSink === undefined ? {} : dictionary(underlyingSink, 'underlying sink');
      strategy = dictionary(strategy, 'strategy');
      const size = sizeAlgorithm(strategy);
      const hwm = highWaterMark(strategy, 1);
      if (sink.type !== undefined) throw new RangeError('Invalid type is specified');
      const start = memberFunction(sink, 'start');
      const write = memberFunction(sink, 'write');
      const close = memberFunction(sink, 'close');
      const abort = memberFunction(sink, 'abort');
      setUpWritableController(w,
        (controller) => start ? start.call(sink, controller) : undefined,
        (chunk) => promiseCall(sink, write, [chunk, w.controller.object]),
        () => promiseCall(sink, close, []),
        (reason) => promiseCall(sink, abort, [reason]),
        hwm, size);
    }
    get locked() { return record(this, 'writable').writer !== null; }
    abort(reason) {
      let w;
      try { w = record(this, 'writable'); } catch (e) { return PromiseReject(e); }
      if (w.writer) return PromiseReject(new TypeError('Cannot abort a locked stream'));
      return writableAbort(w, reason);
    }
    close() {
      let w;
      try { w = record(this, 'writable'); } catch (e) { return PromiseReject(e); }
      if (w.writer) return PromiseReject(new TypeError('Cannot close a locked stream'));
      if (closeQueuedOrInFlight(w)) return PromiseReject(new TypeError('The stream is already closing'));
      return writableClose(w);
    }
    getWriter() { return makeWriter(record(this, 'writable')); }
  }
  defineToStringTag(WritableStream, 'WritableStream');

  function makeWriter(w) {
    const writer = acquireWriter(w);
    internalCreation = true;
    try { return brand(new WritableStreamDefaultWriter(), writer); } finally { internalCreation = false; }
  }

  class WritableStreamDefaultWriter {
    constructor(stream) {
      if (internalCreation) return;
      brand(this, acquireWriter(record(stream, 'writable')));
    }
    get closed() {
      let writer;
      try { writer = record(this, 'writer'); } catch (e) { return PromiseReject(e); }
      return writer.closed.promise;
    }
    get ready() {
      let writer;
      try { writer = record(this, 'writer'); } catch (e) { return PromiseReject(e); }
      return writer.ready.promise;
    }
    get desiredSize() {
      const writer = record(this, 'writer');
      const stream = writer.stream;
      if (!stream) throw new TypeError('The writer has been released');
      if (stream.state === 'errored' || stream.state === 'erroring') return null;
      if (stream.state === 'closed') return 0;
      return writableDesiredSize(stream.controller);
    }
    abort(reason) {
      let writer;
      try { writer = record(this, 'writer'); } catch (e) { return PromiseReject(e); }
      if (!writer.stream) return PromiseReject(new TypeError('The writer has been released'));
      return writableAbort(writer.stream, reason);
    }
    close() {
      let writer;
      try { writer = record(this, 'writer'); } catch (e) { return PromiseReject(e); }
      const stream = writer.stream;
      if (!stream) return PromiseReject(new TypeError('The writer has been released'));
      if (closeQueuedOrInFlight(stream)) return PromiseReject(new TypeError('The stream is already closing'));
      return writableClose(stream);
    }
    releaseLock() { writerRelease(record(this, 'writer')); }
    write(chunk) {
      let writer;
      try { writer = record(this, 'writer'); } catch (e) { return PromiseReject(e); }
      return writerWrite(writer, chunk);
    }
  }
  defineToStringTag(WritableStreamDefaultWriter, 'WritableStreamDefaultWriter');

  // ---- Transform streams ----
  function transformSetBackpressure(t, backpressure) {
    if (t.backpressureChange) t.backpressureChange.resolve(undefined);
    t.backpressureChange = deferred();
    t.backpressure = backpressure;
  }
  function transformError(t, e) {
    readableControllerError(t.readable.controller, e);
    transformErrorWritableAndUnblockWrite(t, e);
  }
  function transformErrorWritableAndUnblockWrite(t, e) {
    transformClearAlgorithms(t.controller);
    writableErrorIfNeeded(t.writable.controller, e);
    if (t.backpressure) transformSetBackpressure(t, false);
  }
  function transformClearAlgorithms(c) {
    c.transformAlgorithm = () => PromiseResolve(undefined);
    c.flushAlgorithm = () => PromiseResolve(undefined);
    c.cancelAlgorithm = () => PromiseResolve(undefined);
  }
  function transformEnqueue(c, chunk) {
    const t = c.stream;
    const rc = t.readable.controller;
    if (!readableCanCloseOrEnqueue(rc)) throw new TypeError('The readable side is not in a state that permits enqueue');
    try {
      readableControllerEnqueue(rc, chunk);
    } catch (e) {
      transformErrorWritableAndUnblockWrite(t, e);
      throw t.readable.storedError;
    }
    const backpressure = !readableShouldCallPull(rc);
    if (backpressure !== t.backpressure && backpressure) transformSetBackpressure(t, true);
  }
  function transformPerform(c, chunk) {
    return then(c.transformAlgorithm(chunk), undefined, (e) => {
      transformError(c.stream, e);
      throw e;
    });
  }

  class TransformStreamDefaultController {
    constructor() { throw new TypeError('Illegal constructor'); }
    get desiredSize() {
      return readableDesiredSize(record(this, 'transform-controller').stream.readable.controller);
    }
    enqueue(chunk) { transformEnqueue(record(this, 'transform-controller'), chunk); }
    error(e) { transformError(record(this, 'transform-controller').stream, e); }
    terminate() {
      const c = record(this, 'transform-controller');
      const t = c.stream;
      readableControllerClose(t.readable.controller);
      transformErrorWritableAndUnblockWrite(t, new TypeError('The transform stream has been terminated'));
    }
  }
  defineToStringTag(TransformStreamDefaultController, 'TransformStreamDefaultController');

  function setUpTransform(self, transformer, transform, flush, cancel, writableHwm, writableSize, readableHwm, readableSize) {
    const t = { kind: 'transform', backpressure: undefined, backpressureChange: null, controller: null, readable: null, writable: null };
    brand(self, t);
    const c = { kind: 'transform-controller', stream: t, transformAlgorithm: transform, flushAlgorithm: flush, cancelAlgorithm: cancel, finish: null };
    t.controller = c;
    const controller = brand(Object.create(TransformStreamDefaultController.prototype), c);
    const started = deferred();
    // Flush, abort and cancel each end the transform once; the first of
    // them decides how it ended.
    const finish = (algorithm, argument, settled, failed) => {
      if (c.finish) return c.finish;
      const result = algorithm(argument);
      transformClearAlgorithms(c);
      c.finish = then(result, settled, (e) => { failed(e); throw e; });
      return c.finish;
    };
    const unblock = () => { if (t.backpressure) transformSetBackpressure(t, false); };
    t.writable = createWritable(() => started.promise, (chunk) => {
      if (t.backpressure) {
        return then(t.backpressureChange.promise, () => {
          const w = t.writable;
          if (w.state === 'erroring') throw w.storedError;
          return transformPerform(c, chunk);
        });
      }
      return transformPerform(c, chunk);
    }, () => finish(c.flushAlgorithm, controller, () => {
      if (t.readable.state === 'errored') throw t.readable.storedError;
      readableControllerClose(t.readable.controller);
    }, (e) => readableControllerError(t.readable.controller, e)),
    (reason) => finish(c.cancelAlgorithm, reason, () => {
      if (t.readable.state === 'errored') throw t.readable.storedError;
      readableControllerError(t.readable.controller, reason);
    }, (e) => readableControllerError(t.readable.controller, e)),
    writableHwm, writableSize);
    t.readable = createReadable(() => started.promise, () => {
      transformSetBackpressure(t, false);
      return t.backpressureChange.promise;
    }, (reason) => finish(c.cancelAlgorithm, reason, () => {
      if (t.writable.state === 'errored') throw t.writable.storedError;
      writableErrorIfNeeded(t.writable.controller, reason);
      unblock();
    }, (e) => {
      writableErrorIfNeeded(t.writable.controller, e);
      unblock();
    }), readableHwm, readableSize);
    transformSetBackpressure(t, true);
    return { t, controller, started };
  }

  class TransformStream {
    constructor(transformer, writableStrategy, readableStrategy) {
      if (transformer === null) throw new TypeError('The transformer is null');
      const source = transformer === undefined ? {} : dictionary(transformer, 'transformer');
      writableStrategy = dictionary(writableStrategy, 'writable strategy');
      readableStrategy = dictionary(readableStrategy, 'readable strategy');
      if (source.readableType !== undefined) throw new RangeError('Invalid readableType specified');
      if (source.writableType !== undefined) throw new RangeError('Invalid writableType specified');
      const readableHwm = highWaterMark(readableStrategy, 0);
      const readableSize = sizeAlgorithm(readableStrategy);
      const writableHwm = highWaterMark(writableStrategy, 1);
      const writableSize = sizeAlgorithm(writableStrategy);
      const start = memberFunction(source, 'start');
      const transform = memberFunction(source, 'transform');
      const flush = memberFunction(source, 'flush');
      const cancel = memberFunction(source, 'cancel');
      let controllerObject;
      const { controller, started } = setUpTransform(this, source,
        transform ? (chunk) => promiseCall(source, transform, [chunk, controllerObject])
          : (chunk) => {
            try { transformEnqueue(records.get(controllerObject), chunk); return PromiseResolve(undefined); } catch (e) { return PromiseReject(e); }
          },
        () => promiseCall(source, flush, [controllerObject]),
        (reason) => promiseCall(source, cancel, [reason]),
        writableHwm, writableSize, readableHwm, readableSize);
      controllerObject = controller;
      try {
        started.resolve(start ? start.call(source, controller) : undefined);
      } catch (e) {
        started.reject(e);
        throw e;
      }
    }
    get readable() { return record(this, 'transform').readable.object; }
    get writable() { return record(this, 'transform').writable.object; }
  }
  defineToStringTag(TransformStream, 'TransformStream');

  // ---- Compression ----
  const FORMATS = ['gzip', 'deflate', 'deflate-raw'];
  function bytesOf(chunk) {
    if (chunk instanceof AB) return new U8(chunk);
    if (isView(chunk)) return chunk;
    if (global.SharedArrayBuffer && chunk instanceof global.SharedArrayBuffer) return new U8(chunk);
    throw new TypeError('The chunk is not an ArrayBuffer or ArrayBufferView');
  }
  function codecStream(self, name, format, inflate) {
    format = String(format);
    if (FORMATS.indexOf(format) < 0)
      throw new TypeError(`Failed to construct '${name}': Unsupported compression format: '${format}'`);
    const codec = native.codec(format, inflate);
    let controllerObject;
    const enqueueAll = (pieces) => {
      for (let i = 0; i < pieces.length; i++) transformEnqueue(records.get(controllerObject), pieces[i]);
    };
    const { controller, started } = setUpTransform(self, null,
      (chunk) => {
        try { enqueueAll(codec.push(bytesOf(chunk))); return PromiseResolve(undefined); } catch (e) { return PromiseReject(e); }
      },
      () => {
        try { enqueueAll(codec.finish()); return PromiseResolve(undefined); } catch (e) { return PromiseReject(e); }
      },
      () => PromiseResolve(undefined), 1, () => 1, 0, () => 1);
    controllerObject = controller;
    started.resolve(undefined);
  }
  function codecClass(name, inflate) {
    const cls = ({ [name]: class {
      constructor(format) {
        if (arguments.length < 1)
          throw new TypeError(`Failed to construct '${name}': 1 argument required, but only 0 present.`);
        codecStream(this, name, format, inflate);
      }
      get readable() { return record(this, 'transform').readable.object; }
      get writable() { return record(this, 'transform').writable.object; }
    } })[name];
    defineToStringTag(cls, name);
    return cls;
  }
  const CompressionStream = codecClass('CompressionStream', false);
  const DecompressionStream = codecClass('DecompressionStream', true);

  // Text to UTF-8 bytes and back, chunk by chunk: a character split
  // between chunks comes out whole.
  function textClass(name, setUp, getters) {
    const cls = ({ [name]: class {
      constructor(label, options) { setUp(this, label, options); }
    } })[name];
    for (const getter of getters) {
      ObjectDefineProperty(cls.prototype, getter, { configurable: true, enumerable: true,
        get() { return record(this, 'transform').text[getter]; } });
    }
    for (const side of ['readable', 'writable']) {
      ObjectDefineProperty(cls.prototype, side, { configurable: true, enumerable: true,
        get() { return record(this, 'transform')[side].object; } });
    }
    defineToStringTag(cls, name);
    return cls;
  }
  function textStream(self, transform, flush, text) {
    let controllerObject;
    const enqueue = (value) => transformEnqueue(records.get(controllerObject), value);
    const run = (step) => { try { step(enqueue); return PromiseResolve(undefined); } catch (e) { return PromiseReject(e); } };
    const { t, controller, started } = setUpTransform(self, null, (chunk) => run((put) => transform(chunk, put)),
      () => run(flush), () => PromiseResolve(undefined), 1, () => 1, 0, () => 1);
    t.text = text;
    controllerObject = controller;
    started.resolve(undefined);
  }
  const TextEncoderStream = textClass('TextEncoderStream', (self) => {
    const encoder = new global.TextEncoder();
    let pendingHigh = '';
    textStream(self, (chunk, put) => {
      let text = pendingHigh + String(chunk);
      pendingHigh = '';
      const last = text.charCodeAt(text.length - 1);
      if (last >= 0xd800 && last <= 0xdbff) { pendingHigh = text[text.length - 1]; text = text.slice(0, -1); }
      if (text.length) put(encoder.encode(text));
    }, (put) => { if (pendingHigh) put(encoder.encode('\ufffd')); }, { encoding: 'utf-8' });
  }, ['encoding']);
  const TextDecoderStream = textClass('TextDecoderStream', (self, label, options) => {
    const decoder = new global.TextDecoder(label === undefined ? 'utf-8' : label, options);
    textStream(self, (chunk, put) => {
      const text = decoder.decode(bytesOf(chunk), { stream: true });
      if (text.length) put(text);
    }, (put) => {
      const text = decoder.decode();
      if (text.length) put(text);
    }, decoder);
  }, ['encoding', 'fatal', 'ignoreBOM']);

  // blob.stream(): the blob's bytes in pieces, read when first pulled.
  const BlobArrayBuffer = global.Blob.prototype.arrayBuffer;
  function fromBlob(blob) {
    let pieces = null;
    const r = createByteReadable(() => undefined, () => {
      if (pieces) return PromiseResolve(undefined);
      return then(BlobArrayBuffer.call(blob), (buffer) => {
        pieces = true;
        const kPiece = 65536;
        for (let at = 0; at < buffer.byteLength; at += kPiece)
          byteEnqueue(r.controller, new U8(buffer.slice(at, Math.min(at + kPiece, buffer.byteLength))));
        byteCloseFromSource(r.controller);
      });
    }, () => PromiseResolve(undefined), 0);
    return r.object;
  }

  // A body of a request or a response as one of these streams: it reads
  // the body's own stream when first pulled.
  const bodies = new WeakMap();
  function fromBody(bodyStream) {
    let stream = bodies.get(bodyStream);
    if (stream) return stream;
    let reader = null;
    const r = createByteReadable(() => undefined, () => {
      return then(reader.read(), (result) => {
        if (result.done) byteCloseFromSource(r.controller);
        else byteEnqueue(r.controller, result.value);
      });
    }, (reason) => (reader ? reader.cancel(reason) : bodyStream.cancel(reason)), 0);
    // A reader of this stream holds the body, as the body's own would.
    r.onLock = () => {
      r.onLock = null;
      reader = bodyStream.getReader();
    };
    stream = r.object;
    bodies.set(bodyStream, stream);
    return stream;
  }

  for (const cls of [ReadableStream, ReadableStreamDefaultReader, ReadableByteStreamController,
    ReadableStreamBYOBReader, ReadableStreamBYOBRequest, WritableStream, WritableStreamDefaultWriter,
    TransformStream, CompressionStream, DecompressionStream, CountQueuingStrategy, ByteLengthQueuingStrategy]) {
    for (const name of Object.getOwnPropertyNames(cls.prototype)) {
      if (name === 'constructor') continue;
      const descriptor = Object.getOwnPropertyDescriptor(cls.prototype, name);
      descriptor.enumerable = true;
      ObjectDefineProperty(cls.prototype, name, descriptor);
    }
  }

  return {
    ReadableStream, ReadableStreamDefaultReader, ReadableStreamDefaultController,
    ReadableByteStreamController, ReadableStreamBYOBReader, ReadableStreamBYOBRequest,
    WritableStream, WritableStreamDefaultWriter, WritableStreamDefaultController,
    TransformStream, TransformStreamDefaultController,
    ByteLengthQueuingStrategy, CountQueuingStrategy,
    CompressionStream, DecompressionStream,
    TextEncoderStream, TextDecoderStream,
    fromBody, fromBlob,
  };
})
)streamsjs";

}  // namespace blink
