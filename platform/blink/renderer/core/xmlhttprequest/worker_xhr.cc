/*
 * Gives a worker's script XMLHttpRequest, written in script over the worker's own fetch(), with
 * one native function for synchronous requests. The C++ part builds an object holding that
 * function and passes it, the script source and the names of the classes to
 * bindings::InstallScriptHalf. An asynchronous send() goes from fetch() to the response headers
 * and then reads the body into one array buffer, from which text, JSON and blobs are made when
 * asked for. A synchronous send() calls the native function and blocks until it answers. Both keep
 * their state in one record per request, found through a WeakMap keyed by the object.
 */
#include "blink/renderer/core/xmlhttprequest/worker_xhr.h"

#include <iterator>

#include "blink/renderer/bindings/core/script_half.h"

namespace blink {

namespace {

// Callbacks of an earlier load are told apart by the record's generation. On a new object open()
// raises it to 1 and send() to 2, which the callbacks of that load remember; an abort() makes it
// 3, so a late fetch answer sees 3 against 2 and returns. Event handlers run inside dispatchEvent
// and may call open() or abort() themselves, which is why the number is compared again between one
// event and the next step. A step added after a dispatched event needs the same comparison, or it
// would write an old response into a newly opened request.
const char kWorkerXhrScript[] = R"xhrjs(
// XMLHttpRequest in a worker, over the worker's fetch() (synchronous
// requests over a load the worker waits for): the same states, events and
// response types as a page's. Built-ins are taken at start so
// that a script that replaces them breaks only itself.
(function (native, global) {
  'use strict';
  const { EventTarget, Event, DOMException, TypeError, Blob, AbortController, JSON, Promise } = global;
  const fetch = global.fetch.bind(global);
  const setTimeout = global.setTimeout.bind(global);
  const clearTimeout = global.clearTimeout.bind(global);
  const ObjectDefineProperty = Object.defineProperty;
  const ResponseText = global.Response.prototype.text;
  const ResponseArrayBuffer = global.Response.prototype.arrayBuffer;
  const UNSENT = 0, OPENED = 1, HEADERS_RECEIVED = 2, LOADING = 3, DONE = 4;
  const TOKEN = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;

  const progressState = new WeakMap();
  class ProgressEvent extends Event {
    constructor(type, init) {
      super(type, init);
      init = init || {};
      progressState.set(this, {
        lengthComputable: !!init.lengthComputable,
        loaded: Number(init.loaded) || 0,
        total: Number(init.total) || 0,
      });
    }
    get lengthComputable() { return progressState.get(this).lengthComputable; }
    get loaded() { return progressState.get(this).loaded; }
    get total() { return progressState.get(this).total; }
  }

  // The on<event> attributes: one listener each, replaced on assignment.
  const handlers = new WeakMap();
  function defineHandler(cls, name) {
    ObjectDefineProperty(cls.prototype, 'on' + name, {
      configurable: true, enumerable: true,
      get() { const h = handlers.get(this); return (h && h[name]) || null; },
      set(value) {
        let h = handlers.get(this);
        if (!h) { h = {}; handlers.set(this, h); }
        if (h[name]) this.removeEventListener(name, h.listeners[name]);
        h.listeners = h.listeners || {};
        if (typeof value === 'function' || (typeof value === 'object' && value !== null)) {
          h[name] = value;
          h.listeners[name] = (event) => (typeof value === 'function' ? value.call(this, event) : undefined);
          this.addEventListener(name, h.listeners[name]);
        } else {
          h[name] = null;
        }
      },
    });
  }

  class XMLHttpRequestEventTarget extends EventTarget {
    constructor() {
      if (new.target === XMLHttpRequestEventTarget) throw new TypeError('Illegal constructor');
      super();
    }
  }
  for (const name of ['loadstart', 'progress', 'abort', 'error', 'load', 'timeout', 'loadend'])
    defineHandler(XMLHttpRequestEventTarget, name);

  let makingUpload = false;
  class XMLHttpRequestUpload extends XMLHttpRequestEventTarget {
    constructor() {
      if (!makingUpload) throw new TypeError('Illegal constructor');
      super();
    }
  }

  const requests = new WeakMap();
  function state(xhr) {
    const s = requests.get(xhr);
    if (!s) throw new TypeError('Illegal invocation');
    return s;
  }
  function fail(name, message) { return new DOMException(message, name); }
  function progress(target, type, loaded, total) {
    target.dispatchEvent(new ProgressEvent(type, { lengthComputable: total > 0, loaded, total }));
  }

  class XMLHttpRequest extends XMLHttpRequestEventTarget {
    constructor() {
      super();
      makingUpload = true;
      let upload;
      try { upload = new XMLHttpRequestUpload(); } finally { makingUpload = false; }
      requests.set(this, {
        state: UNSENT, send: false, method: 'GET', url: '', headers: [], timeout: 0,
        withCredentials: false, responseType: '', overrideMime: null, upload, async: true,
        response: null, body: null, bodyText: null, error: false, controller: null, timer: null,
        generation: 0,
      });
    }
    get readyState() { return state(this).state; }
    get upload() { return state(this).upload; }
    get timeout() { return state(this).timeout; }
    set timeout(value) { state(this).timeout = Number(value) >>> 0; }
    get withCredentials() { return state(this).withCredentials; }
    set withCredentials(value) {
      const s = state(this);
      if ((s.state !== UNSENT && s.state !== OPENED) || s.send)
        throw fail('InvalidStateError', "Failed to set the 'withCredentials' property on 'XMLHttpRequest': The value may only be set if the object's state is UNSENT or OPENED.");
      s.withCredentials = !!value;
    }
    get responseType() { return state(this).responseType; }
    set responseType(value) {
      const s = state(this);
      value = String(value);
      if (s.state === LOADING || s.state === DONE)
        throw fail('InvalidStateError', "Failed to set the 'responseType' property on 'XMLHttpRequest': The response type cannot be set if the object's state is LOADING or DONE.");
      // A worker has no documents; other unknown values are ignored too.
      if (['', 'text', 'json', 'arraybuffer', 'blob'].indexOf(value) >= 0) s.responseType = value;
    }
    open(method, url, async) {
      const s = state(this);
      if (arguments.length < 2)
        throw new TypeError(`Failed to execute 'open' on 'XMLHttpRequest': 2 arguments required, but only ${arguments.length} present.`);
      method = String(method);
      if (!TOKEN.test(method))
        throw fail('SyntaxError', `Failed to execute 'open' on 'XMLHttpRequest': '${method}' is not a valid HTTP method.`);
      const upper = method.toUpperCase();
      if (upper === 'CONNECT' || upper === 'TRACE' || upper === 'TRACK')
        throw fail('SecurityError', `Failed to execute 'open' on 'XMLHttpRequest': '${method}' HTTP method is unsupported.`);
      let resolved;
      try { resolved = new URL(String(url), global.location.href).href; } catch (e) {
        throw fail('SyntaxError', "Failed to execute 'open' on 'XMLHttpRequest': Invalid URL");
      }
      abortSilently(this);
      s.async = arguments.length <= 2 || !!async;
      s.method = ['DELETE', 'GET', 'HEAD', 'OPTIONS', 'POST', 'PUT'].indexOf(upper) >= 0 ? upper : method;
      s.url = resolved;
      s.send = false;
      s.headers = [];
      s.response = null;
      s.body = null;
      s.bodyText = null;
      s.error = false;
      changeState(this, OPENED);
    }
    setRequestHeader(name, value) {
      const s = state(this);
      if (s.state !== OPENED || s.send)
        throw fail('InvalidStateError', "Failed to execute 'setRequestHeader' on 'XMLHttpRequest': The object's state must be OPENED.");
      name = String(name);
      value = String(value).replace(/^[\t\n\r ]+|[\t\n\r ]+$/g, '');
      if (!TOKEN.test(name))
        throw fail('SyntaxError', `Failed to execute 'setRequestHeader' on 'XMLHttpRequest': '${name}' is not a valid HTTP header field name.`);
      if (/[\0\r\n]/.test(value))
        throw fail('SyntaxError', `Failed to execute 'setRequestHeader' on 'XMLHttpRequest': '${value}' is not a valid HTTP header field value.`);
      const lower = name.toLowerCase();
      const existing = s.headers.find((h) => h[0].toLowerCase() === lower);
      if (existing) existing[1] += ', ' + value;
      else s.headers.push([name, value]);
    }
    send(body) {
      const s = state(this);
      if (s.state !== OPENED || s.send)
        throw fail('InvalidStateError', "Failed to execute 'send' on 'XMLHttpRequest': The object's state must be OPENED.");
      if (s.method === 'GET' || s.method === 'HEAD' || body === undefined) body = null;
      s.send = true;
      s.error = false;
      const generation = ++s.generation;
      const controller = new AbortController();
      s.controller = controller;
      const init = {
        method: s.method, headers: s.headers, signal: controller.signal, mode: 'cors',
        credentials: s.withCredentials ? 'include' : 'same-origin',
      };
      if (body !== null) init.body = body;
      if (!s.async) return sendSync(this, s, init);
      let request;
      try {
        request = new global.Request(s.url, init);
      } catch (e) {
        queueTask(() => networkError(this, generation, 'error'));
        return;
      }
      const hasUpload = body !== null;
      s.uploadPending = hasUpload;
      progress(this, 'loadstart', 0, 0);
      if (hasUpload) progress(s.upload, 'loadstart', 0, 0);
      if (s.generation !== generation || !s.send) return;
      if (s.timeout > 0) {
        s.timer = setTimeout(() => {
          if (s.generation !== generation) return;
          controller.abort();
          networkError(this, generation, 'timeout');
          // What the load still answers is for no one now.
          ++s.generation;
        }, s.timeout);
      }
      then(fetch(request), (response) => {
        if (s.generation !== generation) return;
        if (hasUpload) {
          s.uploadPending = false;
          progress(s.upload, 'progress', 0, 0);
          progress(s.upload, 'load', 0, 0);
          progress(s.upload, 'loadend', 0, 0);
        }
        s.response = response;
        changeState(this, HEADERS_RECEIVED);
        if (s.generation !== generation) return;
        changeState(this, LOADING);
        if (s.generation !== generation) return;
        then(ResponseArrayBuffer.call(response), (buffer) => {
          if (s.generation !== generation) return;
          s.body = buffer;
          clearTimeout(s.timer);
          const length = buffer.byteLength;
          progress(this, 'progress', length, length);
          if (s.generation !== generation) return;
          s.send = false;
          changeState(this, DONE);
          if (s.generation !== generation) return;
          progress(this, 'load', length, length);
          progress(this, 'loadend', length, length);
        }, () => networkError(this, generation, 'error'));
      }, () => networkError(this, generation, 'error'));
    }
    abort() {
      const s = state(this);
      const generation = ++s.generation;
      if (s.controller) s.controller.abort();
      clearTimeout(s.timer);
      if ((s.state === OPENED && s.send) || s.state === HEADERS_RECEIVED || s.state === LOADING) {
        requestError(this, 'abort', generation);
      }
      if (s.state === DONE) { s.state = UNSENT; s.response = null; }
    }
    get responseURL() {
      const s = state(this);
      return s.response && !s.error ? s.response.url : '';
    }
    get status() {
      const s = state(this);
      return s.response && !s.error ? s.response.status : 0;
    }
    get statusText() {
      const s = state(this);
      return s.response && !s.error ? s.response.statusText : '';
    }
    getResponseHeader(name) {
      const s = state(this);
      if (!s.response || s.error) return null;
      return s.response.headers.get(String(name));
    }
    getAllResponseHeaders() {
      const s = state(this);
      if (!s.response || s.error) return '';
      let out = '';
      for (const [name, value] of s.response.headers) out += `${name}: ${value}\r\n`;
      return out;
    }
    overrideMimeType(mime) {
      const s = state(this);
      if (s.state === LOADING || s.state === DONE)
        throw fail('InvalidStateError', "Failed to execute 'overrideMimeType' on 'XMLHttpRequest': MimeType cannot be overridden when the state is LOADING or DONE.");
      s.overrideMime = String(mime);
    }
    get responseText() {
      const s = state(this);
      if (s.responseType !== '' && s.responseType !== 'text')
        throw fail('InvalidStateError', `Failed to read the 'responseText' property from 'XMLHttpRequest': The value is only accessible if the object's 'responseType' is '' or 'text' (was '${s.responseType}').`);
      if (s.state !== DONE || s.error || !s.body) return '';
      if (s.bodyText === null) s.bodyText = new global.TextDecoder().decode(s.body);
      return s.bodyText;
    }
    get response() {
      const s = state(this);
      if (s.responseType === '' || s.responseType === 'text') return this.responseText;
      if (s.state !== DONE || s.error || !s.body) return null;
      if (s.responseType === 'arraybuffer') return s.body;
      if (s.responseType === 'blob') {
        const type = s.overrideMime || s.response.headers.get('content-type') || '';
        return new Blob([s.body], { type });
      }
      if (s.parsed === undefined || s.parsedBody !== s.body) {
        s.parsedBody = s.body;
        try { s.parsed = JSON.parse(new global.TextDecoder().decode(s.body)); } catch (e) { s.parsed = null; }
      }
      return s.parsed;
    }
  }
  for (const [name, value] of [['UNSENT', UNSENT], ['OPENED', OPENED], ['HEADERS_RECEIVED', HEADERS_RECEIVED],
    ['LOADING', LOADING], ['DONE', DONE]]) {
    ObjectDefineProperty(XMLHttpRequest, name, { value, enumerable: true });
    ObjectDefineProperty(XMLHttpRequest.prototype, name, { value, enumerable: true });
  }
  defineHandler(XMLHttpRequest, 'readystatechange');

  // The steps the methods share.
  function changeState(xhr, value) {
    state(xhr).state = value;
    xhr.dispatchEvent(new Event('readystatechange'));
  }
  // A new open() ends the load running before without events.
  function abortSilently(xhr) {
    const s = state(xhr);
    ++s.generation;
    if (s.controller) s.controller.abort();
    clearTimeout(s.timer);
  }
  function requestError(xhr, type, generation) {
    const s = state(xhr);
    s.error = true;
    s.send = false;
    s.state = DONE;
    xhr.dispatchEvent(new Event('readystatechange'));
    if (s.generation !== generation) return;
    if (s.uploadPending) {
      s.uploadPending = false;
      progress(s.upload, type, 0, 0);
      progress(s.upload, 'loadend', 0, 0);
    }
    progress(xhr, type, 0, 0);
    progress(xhr, 'loadend', 0, 0);
  }
  function networkError(xhr, generation, type) {
    const s = state(xhr);
    if (s.generation !== generation) return;
    clearTimeout(s.timer);
    requestError(xhr, type, generation);
  }
  // A synchronous request: the worker waits for the whole response, at
  // most `timeout` ms; no loadstart or progress, a network error or the
  // time running out throws.
  function sendSync(xhr, s, init) {
    delete init.signal;
    let answer = null;
    try { answer = native.loadSync(new global.Request(s.url, init), s.timeout); } catch (e) { answer = null; }
    if (answer === null || answer === 'timeout') {
      s.error = true;
      s.send = false;
      s.state = DONE;
      throw fail(answer === null ? 'NetworkError' : 'TimeoutError',
        `Failed to execute 'send' on 'XMLHttpRequest': Failed to load '${s.url}'.`);
    }
    s.response = answer[0];
    s.body = answer[1];
    s.send = false;
    changeState(xhr, DONE);
    const length = s.body.byteLength;
    progress(xhr, 'load', length, length);
    progress(xhr, 'loadend', length, length);
  }
  function then(promise, f, r) { return Promise.prototype.then.call(promise, f, r); }
  function queueTask(fn) { setTimeout(fn, 0); }

  return { XMLHttpRequest, XMLHttpRequestUpload, XMLHttpRequestEventTarget, ProgressEvent };
})
)xhrjs";

// Ties the source above to the strings that go with it, as one constant that each call of the
// installer passes on unchanged. Nothing that belongs to a single worker may be kept here, since
// workers run on threads of their own. Such state lives in the closure of the script's function
// instead: the WeakMaps for requests, handlers and progress events, and the makingUpload flag.
const bindings::ScriptHalf kWorkerXhrHalf = {"xmlhttprequest", kWorkerXhrScript,
                                             "kestrune:worker-xhr-native", "kestrune:worker-xhr"};

// The names are spelled exactly as the keys of the object the script's function returns, so a
// class renamed or added there has to be changed here as well. Two of the four are there for
// instanceof and for subclassing rather than for direct construction: XMLHttpRequestEventTarget
// throws a TypeError when it is itself the target of new, and XMLHttpRequestUpload throws unless
// makingUpload is set, which holds only while an XMLHttpRequest constructor makes its own upload
// object.
const char* const kGlobals[] = {"XMLHttpRequest", "XMLHttpRequestUpload",
                                "XMLHttpRequestEventTarget", "ProgressEvent"};

}  // namespace

// The global has to be furnished before this is called. As it starts, the script binds fetch,
// setTimeout and clearTimeout and reads Response.prototype, so a missing one throws before any
// class is defined; EventTarget and Event must exist too, as the classes extend them. Request,
// TextDecoder and URL are looked up only when a request uses them. Nothing is returned, so a
// caller can't tell from the call whether the classes were installed.
void InstallWorkerXMLHttpRequest(v8::Local<v8::Context> context) {
  // Taken from the context rather than passed in, so that the handles made below can't belong to
  // another isolate than the context they are used with. The call has to come on the thread that
  // currently holds this isolate, which for a worker is its own thread.
  v8::Isolate* isolate = context->GetIsolate();
  // Has to stand before the first handle is made: `native` and `load_sync` are locals of this
  // scope and are released when the function returns, on the early return too. What is to outlive
  // the call must be referenced from script or from a persistent handle by then.
  v8::HandleScope scope(isolate);
  // v8::Object::New below takes only the isolate and makes its object in the context that is
  // entered, so the worker's context is entered first. Function::New and Set are given the context
  // explicitly.
  v8::Context::Scope context_scope(context);
  // The first argument of the script's function, `native` there as well. The script uses it in
  // sendSync alone and leaves it out of the object it returns, so it doesn't become one of the
  // named classes or a property of them.
  v8::Local<v8::Object> native = v8::Object::New(isolate);
  // The script calls this with a Request and the timeout in milliseconds, 0 when none was set, and
  // relies on the form of the answer. Null, or an exception, becomes a NetworkError; the string
  // 'timeout' becomes a TimeoutError; anything else is indexed, with the response at 0 and the
  // body's buffer at 1. The buffer's byteLength feeds the final events: a body of 5 bytes gives a
  // load event with loaded and total 5 and lengthComputable true, an empty one gives 0, 0 and
  // false.
  v8::Local<v8::Function> load_sync;
  // The order of the two operands matters: ToLocal fills `load_sync`, and only when it succeeds
  // does the right side run and store the function. IsNothing is true when the store threw, not
  // when it merely answered false. Either failure leaves before the script is installed, so the
  // worker then gets none of the four classes from here, rather than an XMLHttpRequest whose
  // synchronous send() has no function to call.
  if (!v8::Function::New(context, WorkerXhrLoadSync).ToLocal(&load_sync) ||
      native->Set(context, v8::String::NewFromUtf8Literal(isolate, "loadSync"), load_sync)
          .IsNothing())
    return;
  // The array decays to a pointer in the call, so its length goes along separately. std::size
  // takes it from the array's type, 4 at present, and a name added to kGlobals is counted without
  // a change here. By this point `native` is complete, with loadSync on it.
  bindings::InstallScriptHalf(context, kWorkerXhrHalf, native, kGlobals, std::size(kGlobals));
}

}  // namespace blink
