'use strict';

// The chrome.* bindings of one extension world: an extension's own pages
// (their main world) or its content scripts (an isolated world of its
// own). `extensionHost` is the renderer's native half; every call goes to
// the browser, which checks it against the frame and the schemas.

/* global extensionHost */

const host = extensionHost;
const info = JSON.parse(host.info);
const available = new Set(info.functions);

// Parameters per function as the schemas declare them, for matching the
// optional leading tab id: [count, firstIsOptionalInteger].
const kSignatures = {
  'tabs.reload': [2, true],
  'tabs.executeScript': [2, true],
  'tabs.setZoom': [2, true],
  'tabs.getZoom': [1, true],
  'tabs.setZoomSettings': [2, true],
  'tabs.getZoomSettings': [1, true],
  'tabs.update': [2, true],
  'action.enable': [1, true],
  'action.disable': [1, true],
  'action.isEnabled': [1, true],
};

let lastError;

function makeError(message) {
  return new Error(message);
}

// Runs `callback` with runtime.lastError set to `message` (when given).
function runWithLastError(message, callback, args) {
  lastError = message === undefined ? undefined : { message };
  try {
    callback(...args);
  } finally {
    if (lastError && !lastError.checked && message !== undefined) {
      console.error(`Unchecked runtime.lastError: ${message}`);
    }
    lastError = undefined;
  }
}

function normalize(name, args) {
  const signature = kSignatures[name];
  if (!signature) return args;
  const [count, leadingOptional] = signature;
  if (leadingOptional && args.length < count && !Number.isInteger(args[0])) {
    return [null, ...args];
  }
  return args;
}

function toWire(value) {
  if (typeof value === 'function') return String(value);
  if (Array.isArray(value)) return value.map(toWire);
  if (value && typeof value === 'object') {
    const out = {};
    for (const key of Object.keys(value)) out[key] = toWire(value[key]);
    return out;
  }
  return value;
}

// One API call: a trailing function is the callback, else a promise.
function callFunction(name, rawArgs) {
  let args = Array.from(rawArgs);
  let callback;
  if (typeof args[args.length - 1] === 'function') callback = args.pop();
  args = normalize(name, args).map((arg) => (arg === undefined ? null : toWire(arg)));
  while (args.length && args[args.length - 1] === null) args.pop();
  const hasCallback = callback !== undefined;
  let resolvePromise;
  let rejectPromise;
  const promise = hasCallback ? undefined : new Promise((resolve, reject) => {
    resolvePromise = resolve;
    rejectPromise = reject;
  });
  host.call(name, JSON.stringify(args), true, (success, resultsJson, error) => {
    const results = resultsJson ? JSON.parse(resultsJson) : [];
    if (hasCallback) {
      runWithLastError(success ? undefined : error, callback, results);
    } else if (success) {
      resolvePromise(results[0]);
    } else {
      rejectPromise(makeError(error));
    }
  });
  return promise;
}

function makeEvent() {
  const listeners = [];
  return {
    listeners,
    addListener(listener) {
      if (typeof listener === 'function' && !listeners.includes(listener)) {
        listeners.push(listener);
      }
    },
    removeListener(listener) {
      const index = listeners.indexOf(listener);
      if (index >= 0) listeners.splice(index, 1);
    },
    hasListener(listener) {
      return listeners.includes(listener);
    },
    hasListeners() {
      return listeners.length > 0;
    },
  };
}

const chrome = globalThis.chrome && typeof globalThis.chrome === 'object'
  ? globalThis.chrome : {};

function namespaceOf(path) {
  let target = chrome;
  for (const part of path) {
    if (!target[part]) target[part] = {};
    target = target[part];
  }
  return target;
}

// Every available browser-side function becomes a method.
for (const name of available) {
  const parts = name.split('.');
  const method = parts.pop();
  if (name === 'extension.getURL') continue;
  namespaceOf(parts)[method] = function (...args) {
    return callFunction(name, args);
  };
}

// runtime: what the page can answer itself, and messaging.
const runtime = namespaceOf(['runtime']);
runtime.id = info.id;
Object.defineProperty(runtime, 'lastError', {
  get() {
    if (lastError) lastError.checked = true;
    return lastError ? { message: lastError.message } : undefined;
  },
  configurable: true,
  enumerable: true,
});
const baseURL = `chrome-extension://${info.id}/`;
function getURL(path) {
  const text = String(path);
  return baseURL + (text.startsWith('/') ? text.slice(1) : text);
}
runtime.getURL = getURL;
runtime.getManifest = () => JSON.parse(JSON.stringify(info.manifest));
runtime.onMessage = makeEvent();
runtime.onInstalled = makeEvent();
runtime.onStartup = makeEvent();

if (available.has('extension.getURL')) namespaceOf(['extension']).getURL = getURL;

// The background page's window, when the extension has one and it runs
// with this page (an extension's pages share its renderer); null else.
const backgroundScripts = info.manifest.background && info.manifest.background.scripts;
const backgroundPath = info.manifest.background && typeof info.manifest.background.page === 'string'
  ? info.manifest.background.page
  : Array.isArray(backgroundScripts) ? '_generated_background_page.html' : null;
function getBackgroundPage() {
  if (backgroundPath === null || typeof extensionHost.getBackgroundPage !== 'function') return null;
  return extensionHost.getBackgroundPage(getURL(backgroundPath));
}
// The extension's own pages have it (answered here, not by the browser);
// content scripts and the service worker do not.
if (!info.contentScript && !info.serviceWorker) {
  namespaceOf(['extension']).getBackgroundPage = getBackgroundPage;
  // The callback form, answered asynchronously.
  runtime.getBackgroundPage = function (callback) {
    const page = getBackgroundPage();
    if (typeof callback === 'function') {
      Promise.resolve().then(() => callback(page));
      return undefined;
    }
    return Promise.resolve(page);
  };
}

// Events the browser dispatches to the extension's pages and worker.
if (!info.contentScript) {
  if ([...available].some((name) => name.startsWith('tabs.'))) {
    const tabs = namespaceOf(['tabs']);
    for (const event of ['onCreated', 'onUpdated', 'onRemoved', 'onActivated', 'onZoomChange']) {
      tabs[event] = makeEvent();
    }
  }
  if (available.has('action.setTitle')) namespaceOf(['action']).onClicked = makeEvent();
}

function sendMessageTo(tabId, frameId, message, callback) {
  const json = JSON.stringify(message === undefined ? null : message);
  let resolvePromise;
  let rejectPromise;
  const promise = callback ? undefined : new Promise((resolve, reject) => {
    resolvePromise = resolve;
    rejectPromise = reject;
  });
  host.sendMessage(tabId, frameId, json, (responded, responseJson, error) => {
    const response = responded && responseJson ? JSON.parse(responseJson) : undefined;
    const failure = error || undefined;
    if (callback) {
      runWithLastError(failure, callback, [response]);
    } else if (failure) {
      rejectPromise(makeError(failure));
    } else {
      resolvePromise(response);
    }
  });
  return promise;
}

runtime.sendMessage = function (...args) {
  let callback;
  if (typeof args[args.length - 1] === 'function') callback = args.pop();
  // (extensionId, message, options): only this extension can be reached.
  let message = args[0];
  if (args.length >= 2 && typeof args[0] === 'string' && args[0] === info.id) {
    message = args[1];
  }
  return sendMessageTo(-1, -1, message, callback);
};

if (!info.contentScript) {
  const tabs = namespaceOf(['tabs']);
  tabs.sendMessage = function (tabId, message, ...rest) {
    let callback;
    if (typeof rest[rest.length - 1] === 'function') callback = rest.pop();
    const options = rest[0] || {};
    if (!Number.isInteger(tabId) || tabId < 0) {
      throw new TypeError('Error in invocation of tabs.sendMessage: No matching signature.');
    }
    const frameId = Number.isInteger(options.frameId) ? options.frameId : -1;
    return sendMessageTo(tabId, frameId, message, callback);
  };
}

// Ports (runtime.connect, tabs.connect and onConnect): the browser joins
// this end to the other side's.
const ports = new Map();

function makePort(name, sender) {
  const state = { id: 0, closed: false, queue: [] };
  const port = {
    name,
    sender,
    onMessage: makeEvent(),
    onDisconnect: makeEvent(),
    postMessage(message) {
      if (state.closed) throw new Error('Attempting to use a disconnected port object');
      const json = JSON.stringify(message === undefined ? null : message);
      if (state.id) host.postPortMessage(state.id, json);
      else state.queue.push(json);
    },
    disconnect() {
      if (state.closed) return;
      state.closed = true;
      if (state.id) {
        host.closePort(state.id);
        ports.delete(state.id);
      }
    },
  };
  Object.defineProperty(port, '_state', { value: state });
  return port;
}

function portReady(port, id) {
  const state = port._state;
  state.id = id;
  ports.set(id, port);
  if (state.closed) {
    host.closePort(id);
    ports.delete(id);
    return;
  }
  for (const json of state.queue.splice(0)) host.postPortMessage(id, json);
}

function portClosed(port, error) {
  const state = port._state;
  if (state.closed && !error) return;
  state.closed = true;
  if (state.id) ports.delete(state.id);
  for (const listener of [...port.onDisconnect.listeners]) {
    if (error) runWithLastError(error, listener, [port]);
    else listener(port);
  }
}

function openPort(tabId, frameId, name) {
  const port = makePort(name, undefined);
  host.openPort(tabId, frameId, name, (id) => {
    if (!id) {
      portClosed(port, 'Could not establish connection. Receiving end does not exist.');
      return;
    }
    portReady(port, id);
  });
  return port;
}

runtime.onConnect = makeEvent();
runtime.connect = function (...args) {
  if (typeof args[0] === 'string') args.shift();
  const connectInfo = args[0] || {};
  return openPort(-1, -1, typeof connectInfo.name === 'string' ? connectInfo.name : '');
};
if (!info.contentScript) {
  namespaceOf(['tabs']).connect = function (tabId, connectInfo = {}) {
    if (!Number.isInteger(tabId) || tabId < 0) {
      throw new TypeError('Error in invocation of tabs.connect: No matching signature.');
    }
    const frameId = Number.isInteger(connectInfo.frameId) ? connectInfo.frameId : -1;
    return openPort(tabId, frameId, typeof connectInfo.name === 'string' ? connectInfo.name : '');
  };
}

function onPortEvent(eventName, args) {
  if (eventName === '__port.opened') {
    const [id, name, senderJson] = args;
    const port = makePort(name, JSON.parse(senderJson));
    portReady(port, id);
    for (const listener of [...runtime.onConnect.listeners]) {
      try {
        listener(port);
      } catch (error) {
        console.error(error);
      }
    }
    if (!runtime.onConnect.listeners.length) port.disconnect();
  } else if (eventName === '__port.message') {
    const [id, json] = args;
    const port = ports.get(id);
    if (!port) return;
    const message = JSON.parse(json);
    for (const listener of [...port.onMessage.listeners]) {
      try {
        listener(message, port);
      } catch (error) {
        console.error(error);
      }
    }
  } else if (eventName === '__port.closed') {
    const port = ports.get(args[0]);
    if (port) portClosed(port);
  }
}

// storage: the areas' functions come from the browser; their events are
// dispatched by it after every change.
if (available.has('storage.local.get')) {
  const storage = namespaceOf(['storage']);
  storage.onChanged = makeEvent();
  for (const area of ['local', 'session']) namespaceOf(['storage', area]).onChanged = makeEvent();
}

// i18n, from the messages the browser handed over (not in workers).
const i18n = info.serviceWorker ? {} : namespaceOf(['i18n']);
i18n.getMessage = function (name, substitutions) {
  const message = info.messages[String(name).toLowerCase()];
  if (message === undefined) return '';
  let subs = substitutions;
  if (subs === undefined || subs === null) subs = [];
  if (!Array.isArray(subs)) subs = [subs];
  return message.replace(/\$(\$|[1-9])/g, (match, which) => {
    if (which === '$') return '$';
    const value = subs[Number(which) - 1];
    return value === undefined ? '' : String(value);
  });
};
i18n.getUILanguage = () => String(info.uiLocale).replace('_', '-');

// The browser's deliveries into this world.
host.setHandlers((messageJson, senderJson, respond) => {
  const message = JSON.parse(messageJson);
  const sender = JSON.parse(senderJson);
  let answered = false;
  let waiting = false;
  const sendResponse = (value) => {
    if (answered) return;
    answered = true;
    respond(true, JSON.stringify(value === undefined ? null : value));
  };
  for (const listener of [...runtime.onMessage.listeners]) {
    let result;
    try {
      result = listener(message, sender, sendResponse);
    } catch (error) {
      console.error(error);
    }
    if (result === true) waiting = true;
    if (result && typeof result.then === 'function') {
      waiting = true;
      result.then(sendResponse, (error) => {
        if (!answered) {
          answered = true;
          respond(false, '');
        }
        console.error(error);
      });
    }
  }
  if (!answered && !waiting) {
    answered = true;
    respond(false, '');
  }
}, (eventName, argsJson) => {
  const args = JSON.parse(argsJson);
  if (eventName.startsWith('__port.')) {
    onPortEvent(eventName, args);
    return;
  }
  const [ns, event] = eventName.split('.');
  const targets = [[chrome[ns] && chrome[ns][event], args]];
  // storage.onChanged(changes, areaName) also reaches the area's own event.
  if (eventName === 'storage.onChanged' && chrome.storage && chrome.storage[args[1]]) {
    targets.push([chrome.storage[args[1]].onChanged, [args[0]]]);
  }
  for (const [target, targetArgs] of targets) {
    if (!target || !target.listeners) continue;
    for (const listener of [...target.listeners]) {
      try {
        listener(...targetArgs);
      } catch (error) {
        console.error(error);
      }
    }
  }
});

if (!globalThis.chrome) {
  Object.defineProperty(globalThis, 'chrome', {
    value: chrome,
    writable: true,
    configurable: true,
    enumerable: false,
  });
}
