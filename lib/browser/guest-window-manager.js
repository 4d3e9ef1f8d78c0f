'use strict';

// Windows that pages open: the BrowserWindow made for each request that
// the opener's window open handler allowed, the web preferences it gets,
// and its life tied to its opener's.

const { parseFeatures } = require('./parse-features-string');

// Frame name to the window opened under it, while that window lives.
const frameNamesToWindow = new Map();

// What a child keeps of its opener: only hardened values pass on.
const securityWebPreferences = {
  contextIsolation: true,
  javascript: false,
  nodeIntegration: false,
  sandbox: true,
  webviewTag: false,
  nodeIntegrationInSubFrames: false,
  enableWebSQL: false,
};

function makeWebPreferences ({ embedder, secureOverrideWebPreferences = {}, insecureParsedWebPreferences = {} }) {
  const last = embedder.getLastWebPreferences() || {};
  const inherited = {};
  for (const [key, value] of Object.entries(securityWebPreferences)) {
    if (last[key] === value) inherited[key] = value;
  }
  // A page writes its own features string: it may harden its window but
  // never relax what the opener has (else features could give it Node).
  const parsed = {};
  for (const [key, value] of Object.entries(insecureParsedWebPreferences)) {
    if (Object.prototype.hasOwnProperty.call(securityWebPreferences, key) &&
        value !== securityWebPreferences[key]) continue;
    parsed[key] = value;
  }
  return { ...parsed, ...inherited, ...secureOverrideWebPreferences };
}

function parseContentTypeFormat (postData) {
  if (Array.isArray(postData) && postData.length > 0 && postData[0] &&
      postData[0].type === 'rawData' && postData[0].bytes != null) {
    const text = Buffer.from(postData[0].bytes).toString();
    const match = /^--.*[^-\r\n]/.exec(text);
    if (match) {
      return { boundary: match[0].substr(2), contentType: 'multipart/form-data' };
    }
  }
  return { contentType: 'application/x-www-form-urlencoded' };
}

function formatPostDataHeaders (postData) {
  if (!postData) return undefined;
  const { contentType, boundary } = parseContentTypeFormat(postData);
  if (boundary != null) return `content-type: ${contentType}; boundary=${boundary}`;
  return `content-type: ${contentType}`;
}

function isDestroyed (object) {
  return !object || (typeof object.isDestroyed === 'function' && object.isDestroyed());
}

// The opener's page goes when its current render view does, and when the
// opener itself is destroyed.
const openerGone = ['current-render-view-deleted', 'destroyed'];
// Per opener, the windows that go with it: one pair of listeners however
// many windows it opens.
const childrenOfEmbedder = new WeakMap();

function childrenGoingWith (embedder) {
  let children = childrenOfEmbedder.get(embedder);
  if (children) return children;
  children = new Set();
  childrenOfEmbedder.set(embedder, children);
  const gone = () => {
    for (const name of openerGone) embedder.removeListener(name, gone);
    childrenOfEmbedder.delete(embedder);
    const going = [...children];
    children.clear();
    for (const child of going) if (!isDestroyed(child)) child.destroy();
  };
  children.stopWatching = () => {
    for (const name of openerGone) embedder.removeListener(name, gone);
    childrenOfEmbedder.delete(embedder);
  };
  for (const name of openerGone) embedder.on(name, gone);
  return children;
}

function handleWindowLifecycleEvents ({ embedder, guest, frameName, outlivesOpener }) {
  if (!outlivesOpener && !isDestroyed(embedder)) {
    const children = childrenGoingWith(embedder);
    children.add(guest);
    guest.once('closed', () => {
      if (!children.delete(guest) || children.size > 0 || isDestroyed(embedder)) return;
      children.stopWatching();
    });
  }
  if (frameName) {
    frameNamesToWindow.set(frameName, guest);
    guest.once('closed', () => {
      if (frameNamesToWindow.get(frameName) === guest) frameNamesToWindow.delete(frameName);
    });
  }
}

function openGuestWindow ({ embedder, guest, referrer, disposition, postData, overrideBrowserWindowOptions, windowOpenArgs, outlivesOpener }) {
  const { url, frameName, features } = windowOpenArgs;
  const { options: featureOptions } = parseFeatures(features);
  const options = {
    show: true,
    width: 800,
    height: 600,
    ...featureOptions,
    ...overrideBrowserWindowOptions,
  };

  const existing = frameName ? frameNamesToWindow.get(frameName) : undefined;
  if (existing) {
    if (!isDestroyed(existing) && !isDestroyed(existing.webContents)) {
      existing.loadURL(url);
      // A page made for this request shows nowhere: it goes rather than
      // linger unseen and unfreed.
      if (guest && guest !== existing.webContents && !isDestroyed(guest)) guest.destroy();
      return existing;
    }
    frameNamesToWindow.delete(frameName);
  }

  // Loaded here to keep the module graph free of cycles.
  const BrowserWindow = require('./api/browser-window');
  const window = new BrowserWindow({ webContents: guest, ...options });
  if (!guest) {
    const loadOptions = { httpReferrer: referrer };
    if (postData != null) {
      loadOptions.postData = postData;
      loadOptions.extraHeaders = formatPostDataHeaders(postData);
    }
    window.loadURL(url, loadOptions).catch(() => {});
  }

  handleWindowLifecycleEvents({ embedder, guest: window, frameName, outlivesOpener });

  embedder.emit('did-create-window', window, { url, frameName, options, disposition, referrer, postData });
  return window;
}

module.exports = { openGuestWindow, makeWebPreferences, parseContentTypeFormat };
