'use strict';

// webContents: the native WebContents class of binding
// "kestrune_browser_web_contents" with what is simpler in script: the
// set-up of every new page object (_init), the loading promises and the
// lookups.
const path = require('path');
const url = require('url');
const deprecate = require('../../common/deprecate');
const { app } = process._linkedBinding('kestrune_browser_app');

const binding = process._linkedBinding('kestrune_browser_web_contents');
const { WebContents } = binding;

// Pages' framework messages: sending into the page, and the events that
// become ipcMain and `ipc` events.
const webContentsIpc = require('../web-contents-ipc');

// A page's certificate questions are the page's too. Registered as the
// module loads, so the page's listeners hear them before the application's.
for (const name of ['certificate-error', 'select-client-certificate']) {
  app.on(name, (event, webContents, ...args) => {
    if (webContents) webContents.emit(name, event, ...args);
  });
}
webContentsIpc.addSendMethods(WebContents.prototype);
const pageOps = require('./web-contents-page-ops');
pageOps.addPageOperations(WebContents.prototype);
require('./web-contents-printing').addPrinting(WebContents.prototype);

const SANDBOX_DEFAULT_MESSAGE =
  'The default sandbox option for windows without nodeIntegration is changing. ' +
  'Presently, by default, when a window has a preload script, it defaults to ' +
  'being unsandboxed. In Kestrune 20, this default will be changing, and all ' +
  'windows that have nodeIntegration: false (which is the default) will be ' +
  'sandboxed by default. If your preload script doesn\'t use Node, no action is ' +
  'needed. If your preload script does use Node, either refactor it to move Node ' +
  'usage to the main process, or specify sandbox: false in your WebPreferences.';

// The longest part of a URL an error message shows.
const MAX_URL_IN_MESSAGE = 2048;

WebContents.prototype.loadURL = function (loadUrl, options) {
  let listeners = [];
  const removeListeners = () => {
    for (const [name, listener] of listeners) this.removeListener(name, listener);
  };
  const promise = new Promise((resolve, reject) => {
    let navigationStarted = false;
    let browserInitiatedInPageNavigation = false;
    const rejectAndCleanup = (errorCode, errorDescription, failedUrl) => {
      const shown = typeof failedUrl === 'string'
        ? failedUrl.substr(0, MAX_URL_IN_MESSAGE)
        : failedUrl;
      const error = new Error(`${errorDescription} (${errorCode}) loading '${shown}'`);
      Object.assign(error, { errno: errorCode, code: errorDescription, url: failedUrl });
      removeListeners();
      reject(error);
    };
    const finishListener = () => {
      removeListeners();
      resolve();
    };
    const failListener = (event, errorCode, errorDescription, validatedURL, isMainFrame) => {
      if (isMainFrame) rejectAndCleanup(errorCode, errorDescription, validatedURL);
    };
    const navigationListener = (event, navigationUrl, isSameDocument, isMainFrame) => {
      if (!isMainFrame) return;
      if (navigationStarted && !isSameDocument) {
        // Another main-frame load replaced this one.
        rejectAndCleanup(-3, 'ERR_ABORTED', navigationUrl);
        return;
      }
      browserInitiatedInPageNavigation = navigationStarted && isSameDocument;
      navigationStarted = true;
    };
    const stopLoadingListener = () => {
      rejectAndCleanup(-2, 'ERR_FAILED', loadUrl);
    };
    const finishListenerWhenUserInitiatedNavigation = () => {
      if (!browserInitiatedInPageNavigation) finishListener();
    };
    listeners = [
      ['did-finish-load', finishListener],
      ['did-fail-load', failListener],
      ['did-navigate-in-page', finishListenerWhenUserInitiatedNavigation],
      ['did-start-navigation', navigationListener],
      ['did-stop-loading', stopLoadingListener],
      ['destroyed', stopLoadingListener],
    ];
    for (const [name, listener] of listeners) this.on(name, listener);
  });
  // A rejection nobody waits for is not an unhandled one; callers still
  // see it through the promise returned.
  promise.catch(() => {});
  try {
    this._loadURL(loadUrl, options ?? {});
  } catch (error) {
    // Options whose reading threw load nothing: nothing waits for a load.
    removeListeners();
    throw error;
  }
  return promise;
};

WebContents.prototype.loadFile = function (filePath, options = {}) {
  if (typeof filePath !== 'string') {
    throw new TypeError('Must pass filePath as a string');
  }
  const { query, search, hash } = options;
  return this.loadURL(url.format({
    protocol: 'file',
    slashes: true,
    pathname: path.resolve(app.getAppPath(), filePath),
    query,
    search,
    hash,
  }));
};

WebContents.prototype.setWindowOpenHandler = function (handler) {
  this._windowOpenHandler = handler;
};

const defaultWindowOpenOutcome = () => ({ browserWindowConstructorOptions: null, outlivesOpener: false });

WebContents.prototype._callWindowOpenHandler = function (event, details) {
  if (!this._windowOpenHandler) return defaultWindowOpenOutcome();
  const response = this._windowOpenHandler(details);
  if (typeof response !== 'object') {
    event.preventDefault();
    console.error(`The window open handler response must be an object, but was instead of type '${typeof response}'.`);
    return defaultWindowOpenOutcome();
  }
  if (response === null) {
    event.preventDefault();
    console.error('The window open handler response must be an object, but was instead null.');
    return defaultWindowOpenOutcome();
  }
  if (response.action === 'deny') {
    event.preventDefault();
    return defaultWindowOpenOutcome();
  }
  if (response.action === 'allow') {
    return {
      browserWindowConstructorOptions: typeof response.overrideBrowserWindowOptions === 'object'
        ? response.overrideBrowserWindowOptions
        : null,
      outlivesOpener: typeof response.outlivesOpener === 'boolean' ? response.outlivesOpener : false,
    };
  }
  event.preventDefault();
  console.error('The window open handler response must be an object with an \'action\' property of \'allow\' or \'deny\'.');
  return defaultWindowOpenOutcome();
};

// The details the window open handler gets of a request.
// The application's answer to a page's window request; a handler that
// throws refuses the window.
function askWindowOpenHandler (contents, event, details) {
  try {
    return contents._callWindowOpenHandler(event, details);
  } catch (error) {
    event.preventDefault();
    throw error;
  }
}

function windowOpenDetails (url, frameName, features, disposition, referrer, postBody) {
  const details = { url, frameName, features, disposition, referrer };
  if (postBody) {
    const { parseContentTypeFormat } = require('../guest-window-manager');
    details.postBody = { data: postBody, ...parseContentTypeFormat(postBody) };
  } else {
    details.postBody = undefined;
  }
  return details;
}

// The window-opening handlers of a page that opens pages.
function setupWindowOpening (contents) {
  const guestWindowManager = require('../guest-window-manager');
  const { parseFeatures } = require('../parse-features-string');
  // Between one request's -will-add-new-contents and its -add-new-contents.
  let pendingOptions = null;
  let pendingOutlivesOpener = false;

  contents.on('-will-add-new-contents', function (event, url, frameName, features, disposition, referrer, postBody) {
    const details = windowOpenDetails(url, frameName, features, disposition, referrer, postBody);
    const outcome = askWindowOpenHandler(this, event, details);
    pendingOutlivesOpener = outcome.outlivesOpener;
    pendingOptions = outcome.browserWindowConstructorOptions;
    if (event.defaultPrevented) return;
    const secure = pendingOptions
      ? { backgroundColor: pendingOptions.backgroundColor, transparent: pendingOptions.transparent, ...pendingOptions.webPreferences }
      : undefined;
    const { webPreferences: parsed } = parseFeatures(features);
    const prefs = guestWindowManager.makeWebPreferences({
      embedder: this,
      insecureParsedWebPreferences: parsed,
      secureOverrideWebPreferences: secure,
    });
    pendingOptions = { ...(pendingOptions || {}), webPreferences: prefs };
    this._setNextChildWebPreferences(prefs);
  });

  contents.on('-add-new-contents', function (event, child, disposition, userGesture, left, top, width, height, url, frameName, referrer, features, postData) {
    const options = pendingOptions || undefined;
    const outlivesOpener = pendingOutlivesOpener;
    pendingOptions = null;
    pendingOutlivesOpener = false;
    if (disposition !== 'foreground-tab' && disposition !== 'new-window' && disposition !== 'background-tab') {
      event.preventDefault();
      return;
    }
    guestWindowManager.openGuestWindow({
      embedder: this,
      guest: child,
      overrideBrowserWindowOptions: options,
      disposition,
      referrer,
      postData,
      windowOpenArgs: { url, frameName, features },
      outlivesOpener,
    });
  });

  contents.on('-new-window', function (event, url, frameName, disposition, features, referrer, postBody) {
    const details = windowOpenDetails(url, frameName, features, disposition, referrer, postBody);
    const outcome = askWindowOpenHandler(this, event, details);
    if (event.defaultPrevented) return;
    guestWindowManager.openGuestWindow({
      embedder: this,
      disposition,
      referrer,
      postData: postBody,
      overrideBrowserWindowOptions: outcome.browserWindowConstructorOptions || {},
      windowOpenArgs: details,
      outlivesOpener: outcome.outlivesOpener,
    });
  });
}

WebContents.prototype._init = function () {
  const prefs = this.getLastWebPreferences() || {};
  if (!prefs.nodeIntegration && prefs.preload != null && prefs.sandbox == null) {
    deprecate.log(SANDBOX_DEFAULT_MESSAGE);
  }

  Object.defineProperty(this, 'id', {
    value: this.id,
    writable: false,
    enumerable: true,
    configurable: false,
  });

  this._windowOpenHandler = null;

  webContentsIpc.setupIpc(this);

  if (this.getType() !== 'remote') setupWindowOpening(this);

  deprecate.event(this, 'crashed', 'render-process-gone',
    (event, details) => [event, details.reason === 'killed']);

  this.on('login', (event, ...args) => {
    app.emit('login', event, this, ...args);
  });

  this.on('render-process-gone', (event, details) => {
    app.emit('render-process-gone', event, this, details);
    if (process.env.KESTRUNE_ENABLE_LOGGING || app.commandLine.hasSwitch('enable-logging')) {
      console.info(`Renderer process ${details.reason} - see docs/debugging.md for potential debugging information.`);
    }
  });

  this.on('devtools-reload-page', function () {
    this.reload();
  });

  // Without a chooser of the application's, no device is chosen for a page.
  this.on('select-bluetooth-device', (event, devices, callback) => {
    if (this.listenerCount('select-bluetooth-device') === 1) {
      event.preventDefault();
      callback('');
    }
  });

  const event = {
    sender: this,
    preventDefault() {},
    get defaultPrevented() { return false; },
  };
  app.emit('web-contents-created', event, this);

  pageOps.definePageAccessors(this);
  Object.defineProperty(this, 'zoomLevel', {
    get: () => this.getZoomLevel(),
    set: (level) => this.setZoomLevel(level),
    enumerable: true,
    configurable: true,
  });
  Object.defineProperty(this, 'zoomFactor', {
    get: () => this.getZoomFactor(),
    set: (factor) => this.setZoomFactor(factor),
    enumerable: true,
    configurable: true,
  });
  Object.defineProperty(this, 'backgroundThrottling', {
    get: () => this.getBackgroundThrottling(),
    set: (allowed) => this.setBackgroundThrottling(allowed),
    enumerable: true,
    configurable: true,
  });
};

function create(options = {}) {
  return new WebContents(options);
}

function getFocusedWebContents() {
  let focused = null;
  for (const contents of binding.getAllWebContents()) {
    if (!contents.isFocused()) continue;
    if (focused === null) focused = contents;
    // A focused webview is what has the focus, not its focused embedder.
    if (contents.getType() === 'webview') return contents;
  }
  return focused;
}

module.exports = {
  create,
  fromId: binding.fromId,
  fromFrame: binding.fromFrame,
  getAllWebContents: binding.getAllWebContents,
  getFocusedWebContents,
};
