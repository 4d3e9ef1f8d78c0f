'use strict';

// ClientRequest and IncomingMessage: HTTP requests in the shape of Node's
// http module, run by the framework's network stack (createURLLoader).
const { Readable, Writable } = require('stream');
const url = require('url');

const binding = process._linkedBinding('kestrune_common_net');
const { isValidHeaderName, isValidHeaderValue, createURLLoader } = binding;

const kIsUtility = process.type === 'utility';

// Headers whose repeats make no sense: the first one is reported alone.
const kSingleValueHeaders = new Set([
  'content-type', 'content-length', 'user-agent', 'referer', 'host',
  'authorization', 'proxy-authorization', 'if-modified-since',
  'if-unmodified-since', 'from', 'location', 'max-forwards', 'retry-after',
  'etag', 'last-modified', 'server', 'age', 'expires'
]);

const kAllowNonHttpProtocols = Symbol('kAllowNonHttpProtocols');

function allowAnyProtocol (options) {
  return { ...options, [kAllowNonHttpProtocols]: true };
}

class IncomingMessage extends Readable {
  constructor (responseHead) {
    super();
    this._shouldPush = false;
    this._data = [];
    this._resume = null;
    this._responseHead = responseHead;
  }

  get statusCode () { return this._responseHead.statusCode; }
  get statusMessage () { return this._responseHead.statusMessage; }

  get headers () {
    const filtered = {};
    const { headers, rawHeaders } = this._responseHead;
    for (const [name, values] of Object.entries(headers)) {
      filtered[name] = kSingleValueHeaders.has(name) ? values[0] : values.join(', ');
    }
    const cookies = rawHeaders.filter(({ key }) => key.toLowerCase() === 'set-cookie').map(({ value }) => value);
    if (cookies.length > 0) filtered['set-cookie'] = cookies;
    return filtered;
  }

  get rawHeaders () {
    const raw = [];
    for (const { key, value } of this._responseHead.rawHeaders) raw.push(key, value);
    return raw;
  }

  get httpVersion () { return `${this.httpVersionMajor}.${this.httpVersionMinor}`; }
  get httpVersionMajor () { return this._responseHead.httpVersion.major; }
  get httpVersionMinor () { return this._responseHead.httpVersion.minor; }
  get rawTrailers () { throw new Error('HTTP trailers are not supported'); }
  get trailers () { throw new Error('HTTP trailers are not supported'); }

  _storeInternalData (chunk, resume) {
    // The loader sends nothing more until resume() runs.
    this._resume = resume;
    this._data.push(chunk);
    this._pushInternalData();
  }

  _pushInternalData () {
    while (this._shouldPush && this._data.length > 0) {
      const chunk = this._data.shift();
      this._shouldPush = this.push(chunk);
    }
    if (this._shouldPush && this._resume) {
      const resume = this._resume;
      this._resume = null;
      resume();
    }
  }

  _read () {
    this._shouldPush = true;
    this._pushInternalData();
  }
}

// Writes before the start are collected into one body.
class SlurpStream extends Writable {
  constructor () {
    super();
    this._data = [];
  }

  _write (chunk, encoding, callback) {
    this._data.push(chunk);
    callback();
  }

  data () { return Buffer.concat(this._data); }
}

// A chunked body: each write waits for the getter to take the chunk.
class ChunkedBodyStream extends Writable {
  constructor (clientRequest) {
    super();
    this._clientRequest = clientRequest;
    this._pendingChunk = null;
    this._downstream = null;
    this._pendingCallback = null;
  }

  _write (chunk, encoding, callback) {
    if (this._downstream) {
      this._downstream.write(chunk).then(callback, callback);
    } else {
      // The first write starts the request; the chunk waits for the getter.
      this._pendingChunk = chunk;
      this._pendingCallback = callback;
      this._clientRequest._startRequest();
    }
  }

  _final (callback) {
    if (this._downstream) {
      this._downstream.done();
    } else {
      // Ended without a write: an empty body, sent once the getter asks.
      this._pendingEnd = true;
      if (!this._clientRequest._started) this._clientRequest._startRequest();
    }
    callback();
  }

  startReading (pipe) {
    if (this._downstream) throw new Error('two startReading calls???');
    this._downstream = pipe;
    if (this._pendingEnd) {
      pipe.done();
      return;
    }
    if (this._pendingChunk) {
      const doneWriting = (maybeError) => {
        // A request aborted meanwhile leaves the callback unrun.
        if (this._clientRequest._aborted) return;
        const cb = this._pendingCallback;
        this._pendingCallback = null;
        if (cb) cb(maybeError);
      };
      this._downstream.write(this._pendingChunk).then(doneWriting, doneWriting);
      this._pendingChunk = null;
    }
  }
}

class ClientRequest extends Writable {
  constructor (options, callback) {
    super({ autoDestroy: true });
    this._started = false;
    this._firstWrite = false;
    this._aborted = false;
    this._chunkedEncoding = undefined;
    this._body = undefined;
    this._urlLoader = undefined;
    this._response = undefined;
    this._followRedirectCb = undefined;
    this._uploadProgress = undefined;

    if (callback) this.once('response', callback);

    const { redirectPolicy, ...urlLoaderOptions } = parseOptions(options);
    this._urlLoaderOptions = urlLoaderOptions;
    this._redirectPolicy = redirectPolicy;
  }

  get chunkedEncoding () {
    return this._chunkedEncoding || false;
  }

  set chunkedEncoding (value) {
    if (this._started) throw new Error('chunkedEncoding can only be set before the request is started');
    if (typeof this._chunkedEncoding !== 'undefined') throw new Error('chunkedEncoding can only be set once');
    this._chunkedEncoding = !!value;
    if (this._chunkedEncoding) {
      this._body = new ChunkedBodyStream(this);
      this._urlLoaderOptions.body = (pipe) => {
        this._body.startReading(pipe);
      };
    }
  }

  setHeader (name, value) {
    if (typeof name !== 'string') throw new TypeError('`name` should be a string in setHeader(name, value)');
    if (value == null) throw new Error('`value` required in setHeader("' + name + '", value)');
    if (this._started || this._firstWrite) throw new Error("Can't set headers after they are sent");
    if (!isValidHeaderName(name)) throw new Error(`Invalid header name: '${name}'`);
    if (!isValidHeaderValue(value.toString())) throw new Error(`Invalid value for header '${name}': '${value}'`);
    const key = name.toLowerCase();
    this._urlLoaderOptions.headers[key] = { name, value };
  }

  getHeader (name) {
    if (name == null) throw new Error('`name` is required for getHeader(name)');
    const key = name.toLowerCase();
    const header = this._urlLoaderOptions.headers[key];
    return header && header.value;
  }

  removeHeader (name) {
    if (name == null) throw new Error('`name` is required for removeHeader(name)');
    if (this._started || this._firstWrite) throw new Error("Can't remove headers after they are sent");
    const key = name.toLowerCase();
    delete this._urlLoaderOptions.headers[key];
  }

  _write (chunk, encoding, callback) {
    this._firstWrite = true;
    if (!this._body) {
      this._body = new SlurpStream();
      this._body.on('finish', () => {
        this._urlLoaderOptions.body = this._body.data();
        this._startRequest();
      });
    }
    // Node's Writable gives Buffers (or strings with decodeStrings off).
    this._body.write(chunk, encoding, callback);
  }

  _final (callback) {
    if (this._body) {
      // Ending the body starts a collected request and ends a chunked one.
      this._body.end(callback);
    } else {
      this._startRequest();
      callback();
    }
  }

  _startRequest () {
    this._started = true;
    const stringifyValues = (obj) => {
      const ret = {};
      for (const k of Object.keys(obj)) {
        const kv = obj[k];
        ret[kv.name] = kv.value.toString();
      }
      return ret;
    };
    this._urlLoaderOptions.referrer = this.getHeader('referer') || '';
    this._urlLoaderOptions.origin = this._urlLoaderOptions.origin || this.getHeader('origin') || '';
    this._urlLoaderOptions.hasUserActivation = this.getHeader('sec-fetch-user') === '?1';
    this._urlLoaderOptions.mode = this.getHeader('sec-fetch-mode') || '';
    this._urlLoaderOptions.destination = this.getHeader('sec-fetch-dest') || '';
    const opts = { ...this._urlLoaderOptions, extraHeaders: stringifyValues(this._urlLoaderOptions.headers) };
    this._urlLoader = createURLLoader(opts);
    this._urlLoader.on('response-started', (event, finalUrl, responseHead) => {
      const response = this._response = new IncomingMessage(responseHead);
      this.emit('response', response);
    });
    this._urlLoader.on('data', (event, data, resume) => {
      this._response._storeInternalData(Buffer.from(data), resume);
    });
    this._urlLoader.on('complete', () => {
      if (this._response) this._response._storeInternalData(null, null);
    });
    this._urlLoader.on('error', (event, netErrorString) => {
      const error = new Error(netErrorString);
      if (this._response) this._response.destroy(error);
      this._die(error);
    });
    this._urlLoader.on('login', (event, authInfo, callback) => {
      const handled = this.emit('login', authInfo, callback);
      if (!handled) {
        // Nobody to answer: the challenge is declined.
        callback();
      }
    });
    this._urlLoader.on('redirect', (event, redirectInfo, headers) => {
      const { statusCode, newMethod, newUrl } = redirectInfo;
      if (this._redirectPolicy === 'error') {
        this._die(new Error("Attempted to redirect, but redirect policy was 'error'"));
      } else if (this._redirectPolicy === 'manual') {
        let _followRedirect = false;
        this._followRedirectCb = () => { _followRedirect = true; };
        try {
          this.emit('redirect', statusCode, newMethod, newUrl, headers);
        } finally {
          this._followRedirectCb = undefined;
          if (!_followRedirect && !this._aborted) {
            this._die(new Error('Redirect was cancelled'));
          }
        }
      } else if (this._redirectPolicy === 'follow') {
        // Calling followRedirect() during the event does nothing more.
        try {
          this._followRedirectCb = () => {};
          this.emit('redirect', statusCode, newMethod, newUrl, headers);
        } finally {
          this._followRedirectCb = undefined;
        }
      } else {
        this._die(new Error(`Unexpected redirect policy '${this._redirectPolicy}'`));
      }
    });
    this._urlLoader.on('upload-progress', (event, position, total) => {
      this._uploadProgress = { active: true, started: true, current: position, total };
      this.emit('upload-progress', position, total);
    });
    this._urlLoader.on('download-progress', (event, current) => {
      if (this._response) this._response.emit('download-progress', current);
    });
  }

  followRedirect () {
    if (this._followRedirectCb) {
      this._followRedirectCb();
    } else {
      throw new Error('followRedirect() called, but was not waiting for a redirect');
    }
  }

  abort () {
    if (!this._aborted) {
      process.nextTick(() => { this.emit('abort'); });
    }
    this._aborted = true;
    this._die();
  }

  _die (err) {
    // Once destroyed a Writable emits nothing more: errors go out by hand.
    if (this.destroyed && err) this.emit('error', err);
    this.destroy(err);
    if (this._urlLoader) {
      this._urlLoader.cancel();
      if (this._response) this._response.destroy(err);
    }
  }

  getUploadProgress () {
    return this._uploadProgress ? { ...this._uploadProgress } : { active: false, started: false, current: 0, total: 0 };
  }
}

function parseOptions (optionsIn) {
  const options = typeof optionsIn === 'string' ? url.parse(optionsIn) : { ...optionsIn };
  let urlStr = options.url;
  if (!urlStr) {
    const urlObj = {};
    const protocol = options.protocol || 'http:';
    urlObj.protocol = protocol;
    if (options.host) {
      urlObj.host = options.host;
    } else {
      urlObj.hostname = options.hostname || 'localhost';
      if (options.port) urlObj.port = options.port;
    }
    if (options.path && / /.test(options.path)) {
      // Node's http module refuses them too: the request line would break.
      throw new TypeError('Request path contains unescaped characters');
    }
    const pathObj = url.parse(options.path || '/');
    urlObj.pathname = pathObj.pathname;
    urlObj.search = pathObj.search;
    urlObj.hash = pathObj.hash;
    urlStr = url.format(urlObj);
  }
  const redirectPolicy = options.redirect || 'follow';
  if (!['follow', 'error', 'manual'].includes(redirectPolicy)) {
    throw new Error('redirect mode should be one of follow, error or manual');
  }
  if (options.headers != null && typeof options.headers !== 'object') {
    throw new TypeError('headers must be an object');
  }
  const urlLoaderOptions = {
    method: (options.method || 'GET').toUpperCase(),
    url: urlStr,
    redirectPolicy,
    headers: {},
    body: null,
    useSessionCookies: options.useSessionCookies,
    credentials: options.credentials,
    origin: options.origin,
    referrerPolicy: options.referrerPolicy,
    cache: options.cache,
    allowNonHttpProtocols: Object.prototype.hasOwnProperty.call(options, kAllowNonHttpProtocols)
  };
  const headers = options.headers || {};
  for (const [name, value] of Object.entries(headers)) {
    if (!isValidHeaderName(name)) throw new Error(`Invalid header name: '${name}'`);
    if (!isValidHeaderValue(value.toString())) throw new Error(`Invalid value for header '${name}': '${value}'`);
    const key = name.toLowerCase();
    urlLoaderOptions.headers[key] = { name, value };
  }
  if (!kIsUtility) {
    if (options.session) {
      const { Session } = process._linkedBinding('kestrune_browser_session');
      if (options.session instanceof Session) {
        urlLoaderOptions.session = options.session;
      } else {
        throw new TypeError('`session` should be an instance of the Session class');
      }
    } else if (options.partition) {
      if (typeof options.partition === 'string') {
        urlLoaderOptions.partition = options.partition;
      } else {
        throw new TypeError('`partition` should be a string');
      }
    }
  }
  const parsed = new URL(urlLoaderOptions.url);
  if (!urlLoaderOptions.allowNonHttpProtocols && parsed.protocol !== 'http:' && parsed.protocol !== 'https:') {
    throw new Error('ClientRequest only supports http: and https: protocols');
  }
  if (urlLoaderOptions.credentials === 'same-origin' && !urlLoaderOptions.origin) {
    throw new Error('credentials: same-origin requires origin to be set');
  }
  return urlLoaderOptions;
}

module.exports = { ClientRequest, IncomingMessage, allowAnyProtocol };
