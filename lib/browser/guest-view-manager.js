'use strict';

// The main process's side of <webview> elements: it makes each element's
// guest (a WebContents of type "webview", in its own renderer and session),
// attaches it into the element's frame of the embedder's page, forwards the
// element's method calls and property accesses to it, and the guest's
// events to the element.

const { ipcMainInternal } = require('./ipc-main-internal');
const { handleSync } = require('./ipc-main-internal-utils');
const { webViewEvents } = require('./web-view-events');
const { syncMethods, asyncMethods, properties } = require('../common/web-view-methods');

const webViewManager = process._linkedBinding('kestrune_browser_web_view_manager');
const netBinding = process._linkedBinding('kestrune_common_net');

// Guest instance id (the guest's id) → { elementInstanceId, guest, embedder,
// visibilityState }.
const guestInstances = new Map();
// `${embedder.id}-${elementInstanceId}` → guest instance id.
const embedderElementsMap = new Map();
const watchedEmbedders = new Set();

// "a=1,b=no,c" → { a: 1, b: false, c: true }: the webpreferences attribute.
function parseWebViewWebPreferences(text) {
  const result = {};
  for (const pair of text.split(',')) {
    const [rawKey, ...rest] = pair.split('=');
    const key = rawKey.trim();
    if (!key) continue;
    const raw = rest.length ? rest.join('=').trim() : undefined;
    let value;
    if (raw === undefined || raw === 'yes' || raw === '1' || raw === 'true') value = true;
    else if (raw === 'no' || raw === '0' || raw === 'false') value = false;
    else if (raw !== '' && !Number.isNaN(Number(raw))) value = Number(raw);
    else value = raw;
    result[key] = value;
  }
  return result;
}

function makeWebPreferences(embedder, params) {
  const webPreferences = {
    nodeIntegration: params.nodeintegration ?? false,
    nodeIntegrationInSubFrames: params.nodeintegrationinsubframes ?? false,
    plugins: params.plugins,
    zoomFactor: embedder.zoomFactor,
    disablePopups: !params.allowpopups,
    webSecurity: !params.disablewebsecurity,
    enableBlinkFeatures: params.blinkfeatures,
    disableBlinkFeatures: params.disableblinkfeatures,
    partition: params.partition,
  };
  if (typeof params.webpreferences === 'string') {
    Object.assign(webPreferences, parseWebViewWebPreferences(params.webpreferences));
  }
  // An autosized element follows the size its guest's document would like.
  if (params.autosize) webPreferences.enablePreferredSizeMode = true;
  if (params.preload) {
    webPreferences.preload = netBinding.fileURLToFilePath(params.preload);
  }
  // What the embedder may not do, its guests may not either.
  const inherited = [
    ['contextIsolation', true],
    ['javascript', false],
    ['nodeIntegration', false],
    ['sandbox', true],
    ['nodeIntegrationInSubFrames', false],
    ['enableWebSQL', false],
  ];
  const embedderPreferences = embedder.getLastWebPreferences() || {};
  for (const [name, value] of inherited) {
    if (embedderPreferences[name] === value) webPreferences[name] = value;
  }
  return webPreferences;
}

function makeEvent(embedder) {
  let prevented = false;
  return {
    sender: embedder,
    preventDefault() { prevented = true; },
    get defaultPrevented() { return prevented; },
  };
}

function sendToEmbedder(embedder, guest, ...args) {
  if (embedder.isDestroyed()) return;
  embedder._sendInternal(`GUEST_VIEW_INTERNAL_DISPATCH_EVENT-${guest.viewInstanceId}`, ...args);
}

function createGuest(embedder, embedderFrameId, elementInstanceId, params) {
  if (typeof params !== 'object' || params === null) params = {};
  const webPreferences = makeWebPreferences(embedder, params);
  const event = makeEvent(embedder);
  embedder.emit('will-attach-webview', event, webPreferences, params);
  if (event.defaultPrevented) return -1;

  const guest = require('./api/web-contents').create({
    ...webPreferences,
    type: 'webview',
    embedder,
  });
  const guestInstanceId = guest.id;
  guestInstances.set(guestInstanceId, {
    elementInstanceId,
    guest,
    embedder,
  });

  guest.once('destroyed', () => {
    if (guestInstances.has(guestInstanceId)) detachGuest(embedder, guestInstanceId);
  });

  guest.on('did-attach', (event) => {
    const previouslyAttached = guest.viewInstanceId != null;
    guest.viewInstanceId = params.instanceId;
    if (previouslyAttached) return;
    if (params.src) {
      const options = {};
      if (params.httpreferrer) options.httpReferrer = params.httpreferrer;
      if (params.useragent) options.userAgent = params.useragent;
      guest.loadURL(params.src, options).catch(() => {});
    }
    embedder.emit('did-attach-webview', event, guest);
  });

  for (const [name, argNames] of Object.entries(webViewEvents)) {
    guest.on(name, (event, ...args) => {
      const props = {};
      argNames.forEach((argName, i) => { props[argName] = args[i]; });
      sendToEmbedder(embedder, guest, name, props);
    });
  }

  guest.on('ipc-message-host', (event, channel, args) => {
    sendToEmbedder(embedder, guest, 'ipc-message', {
      frameId: [event.processId, event.frameId],
      channel,
      args,
    });
  });

  guest.on('preferred-size-changed', (event, size) => {
    sendToEmbedder(embedder, guest, '-preferred-size-changed', { size });
  });

  guest.on('will-frame-navigate', (event) => {
    const frame = event.frame;
    sendToEmbedder(embedder, guest, 'will-frame-navigate', {
      url: event.url,
      isMainFrame: event.isMainFrame,
      frameProcessId: frame ? frame.processId : -1,
      frameRoutingId: frame ? frame.routingId : -1,
    });
  });

  guest.on('dom-ready', () => {
    const record = guestInstances.get(guestInstanceId);
    if (record && record.visibilityState != null) {
      guest._sendInternal('GUEST_INSTANCE_VISIBILITY_CHANGE', record.visibilityState);
    }
  });

  const key = `${embedder.id}-${elementInstanceId}`;
  const oldGuestInstanceId = embedderElementsMap.get(key);
  if (oldGuestInstanceId != null) {
    const old = guestInstances.get(oldGuestInstanceId);
    if (old && !old.guest.isDestroyed()) old.guest.detachFromOuterFrame();
  }
  embedderElementsMap.set(key, guestInstanceId);

  guest.setEmbedder(embedder);
  watchEmbedder(embedder);
  webViewManager.addGuest(guestInstanceId, embedder, guest, webPreferences);
  guest.attachToIframe(embedder, embedderFrameId);
  return guestInstanceId;
}

function detachGuest(embedder, guestInstanceId) {
  const record = guestInstances.get(guestInstanceId);
  if (!record || record.embedder !== embedder) return;
  if (!embedder.isDestroyed()) webViewManager.removeGuest(embedder, guestInstanceId);
  guestInstances.delete(guestInstanceId);
  const key = `${embedder.id}-${record.elementInstanceId}`;
  if (embedderElementsMap.get(key) === guestInstanceId) embedderElementsMap.delete(key);
}

function watchEmbedder(embedder) {
  if (watchedEmbedders.has(embedder)) return;
  watchedEmbedders.add(embedder);
  const onVisibilityChange = (visibilityState) => {
    for (const record of guestInstances.values()) {
      if (record.embedder !== embedder) continue;
      record.visibilityState = visibilityState;
      if (!record.guest.isDestroyed()) {
        record.guest._sendInternal('GUEST_INSTANCE_VISIBILITY_CHANGE', visibilityState);
      }
    }
  };
  embedder.on('-window-visibility-change', onVisibilityChange);
  embedder.once('will-destroy', () => {
    for (const [guestInstanceId, record] of guestInstances) {
      if (record.embedder === embedder) detachGuest(embedder, guestInstanceId);
    }
    embedder.removeListener('-window-visibility-change', onVisibilityChange);
    watchedEmbedders.delete(embedder);
  });
}

// Whether the sender may use <webview>: its webviewTag, read once.
const webViewEnabledCache = new WeakMap();
function isWebViewTagEnabled(contents) {
  if (!webViewEnabledCache.has(contents)) {
    const preferences = contents.getLastWebPreferences() || {};
    webViewEnabledCache.set(contents, !!preferences.webviewTag);
  }
  return webViewEnabledCache.get(contents);
}

function guarded(channel, handler) {
  return (event, ...args) => {
    if (!isWebViewTagEnabled(event.sender)) {
      console.error(`<webview> IPC message ${channel} sent by WebContents with <webview> disabled (${event.sender.id})`);
      throw new Error('<webview> disabled');
    }
    return handler(event, ...args);
  };
}

function getGuestForWebContents(guestInstanceId, contents) {
  const record = guestInstances.get(guestInstanceId);
  if (!record) throw new Error(`Invalid guestInstanceId: ${guestInstanceId}`);
  if (record.guest.hostWebContents !== contents) {
    throw new Error(`Access denied to guestInstanceId: ${guestInstanceId}`);
  }
  return record.guest;
}

ipcMainInternal.handle('GUEST_VIEW_MANAGER_CREATE_AND_ATTACH_GUEST',
  guarded('GUEST_VIEW_MANAGER_CREATE_AND_ATTACH_GUEST',
    (event, embedderFrameId, elementInstanceId, params) =>
      createGuest(event.sender, embedderFrameId, elementInstanceId, params)));

handleSync('GUEST_VIEW_MANAGER_DETACH_GUEST',
  guarded('GUEST_VIEW_MANAGER_DETACH_GUEST', (event, guestInstanceId) => {
    detachGuest(event.sender, guestInstanceId);
  }));

ipcMainInternal.on('GUEST_VIEW_MANAGER_FOCUS_CHANGE', (event, focus) => {
  event.sender.emit('-focus-change', {}, focus);
});

ipcMainInternal.handle('GUEST_VIEW_MANAGER_CALL',
  guarded('GUEST_VIEW_MANAGER_CALL', (event, guestInstanceId, method, args) => {
    const guest = getGuestForWebContents(guestInstanceId, event.sender);
    if (!asyncMethods.has(method)) throw new Error(`Invalid method: ${method}`);
    return guest[method](...(Array.isArray(args) ? args : []));
  }));

handleSync('GUEST_VIEW_MANAGER_CALL',
  guarded('GUEST_VIEW_MANAGER_CALL', (event, guestInstanceId, method, args) => {
    const guest = getGuestForWebContents(guestInstanceId, event.sender);
    if (!syncMethods.has(method)) throw new Error(`Invalid method: ${method}`);
    return guest[method](...(Array.isArray(args) ? args : []));
  }));

handleSync('GUEST_VIEW_MANAGER_PROPERTY_GET',
  guarded('GUEST_VIEW_MANAGER_PROPERTY_GET', (event, guestInstanceId, property) => {
    const guest = getGuestForWebContents(guestInstanceId, event.sender);
    if (!properties.has(property)) throw new Error(`Invalid property: ${property}`);
    return guest[property];
  }));

handleSync('GUEST_VIEW_MANAGER_PROPERTY_SET',
  guarded('GUEST_VIEW_MANAGER_PROPERTY_SET', (event, guestInstanceId, property, value) => {
    const guest = getGuestForWebContents(guestInstanceId, event.sender);
    if (!properties.has(property)) throw new Error(`Invalid property: ${property}`);
    guest[property] = value;
  }));

module.exports = { parseWebViewWebPreferences };
