'use strict';

// handle, unhandle and isProtocolHandled of sessions' protocol objects:
// Fetch Requests in, Responses out.
const { Readable } = require('stream');
const fs = require('fs');

const kBuiltinSchemes = new Set(['http', 'https', 'file']);

function readFileRange (filePath, offset, length) {
  const options = { start: offset || 0 };
  if (length >= 0) options.end = options.start + length - 1;
  return fs.createReadStream(filePath, options);
}

// The body of a request as the handler's Request takes it.
function makeBody (uploadData) {
  if (!uploadData) return null;
  if (uploadData.length === 1 && uploadData[0].type === 'rawData') return uploadData[0].bytes;
  const elements = uploadData.slice();
  let current = null;
  return new ReadableStream({
    async pull (controller) {
      for (;;) {
        if (current) {
          const { value, done } = await current.next();
          if (!done) { controller.enqueue(value); return; }
          current = null;
        }
        const element = elements.shift();
        if (!element) { controller.close(); return; }
        if (element.type === 'rawData') {
          controller.enqueue(element.bytes);
          return;
        }
        if (element.type === 'file' && element.length !== 0) {
          current = readFileRange(element.filePath, element.offset, element.length)[Symbol.asyncIterator]();
        }
      }
    }
  });
}

function isValidResponse (res) {
  if (!res || typeof res !== 'object') return false;
  if (res.type === 'error') return true;
  const own = (key) => Object.prototype.hasOwnProperty.call(res, key);
  const exists = (key) => own(key) || key in res;
  if (exists('status') && typeof res.status !== 'number') return false;
  if (exists('statusText') && typeof res.statusText !== 'string') return false;
  if (exists('headers') && typeof res.headers !== 'object') return false;
  if (exists('body') && res.body !== null && !(res.body instanceof ReadableStream)) return false;
  return true;
}

const kPending = Symbol('pending');

// Settles with the read's result if it comes within this turn of the
// loop, else with kPending.
function readSoon (read) {
  return Promise.race([read, new Promise((resolve) => setImmediate(resolve, kPending))]);
}

// The response body for the loader: a Buffer when the whole body is
// already there (a Response made from a string or buffer), else a stream
// that starts with what was read. Wrapping every body in a stream cost
// more than the rest of a small response.
async function bodyData (stream) {
  const reader = stream.getReader();
  const chunks = [];
  let read = reader.read();
  for (let i = 0; i < 2; i++) {
    const result = await readSoon(read);
    if (result === kPending) break;
    if (result.done) {
      reader.releaseLock();
      return Buffer.concat(chunks);
    }
    chunks.push(result.value);
    read = reader.read();
  }
  async function * rest () {
    let ended = false;
    try {
      yield * chunks;
      for (;;) {
        const { value, done } = await read;
        if (done) { ended = true; return; }
        yield value;
        read = reader.read();
      }
    } finally {
      // A load that stops early cancels the handler's stream.
      if (!ended) reader.cancel().catch(() => {});
      else reader.releaseLock();
    }
  }
  return Readable.from(rest(), { objectMode: false });
}

function adapt (handler) {
  return async (preq, callback) => {
    try {
      const body = makeBody(preq.uploadData);
      const init = { headers: preq.headers, method: preq.method, body };
      if (preq.referrer) init.referrer = preq.referrer;
      if (body instanceof ReadableStream) init.duplex = 'half';
      const req = new Request(preq.url, init);
      const res = await handler(req);
      if (!isValidResponse(res)) {
        callback({ error: -9 });
        return;
      }
      if (res.type === 'error') {
        callback({ error: -2 });
        return;
      }
      const headers = {};
      if (res.headers) {
        for (const [name, value] of res.headers) {
          if (name in headers) {
            headers[name] = [].concat(headers[name], value);
          } else {
            headers[name] = value;
          }
        }
      }
      callback({
        data: res.body ? await bodyData(res.body) : null,
        headers,
        statusCode: res.status,
        statusText: res.statusText
      });
    } catch (error) {
      console.error(error);
      callback({ error: -9 });
    }
  };
}

const methods = {
  handle (scheme, handler) {
    const register = kBuiltinSchemes.has(scheme) ? this.interceptProtocol : this.registerProtocol;
    if (!register.call(this, scheme, adapt(handler))) {
      throw new Error(`Failed to register protocol: ${scheme}`);
    }
  },
  unhandle (scheme) {
    const unregister = kBuiltinSchemes.has(scheme) ? this.uninterceptProtocol : this.unregisterProtocol;
    if (!unregister.call(this, scheme)) {
      throw new Error(`Failed to unhandle protocol: ${scheme}`);
    }
  },
  isProtocolHandled (scheme) {
    return kBuiltinSchemes.has(scheme) ? this.isProtocolIntercepted(scheme) : this.isProtocolRegistered(scheme);
  }
};

// Gives a session's protocol object the methods written here.
function decorate (protocol) {
  for (const [name, fn] of Object.entries(methods)) {
    Object.defineProperty(protocol, name, { value: fn, configurable: true, writable: true, enumerable: false });
  }
  return protocol;
}

module.exports = { decorate };
