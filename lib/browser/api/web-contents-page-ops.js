'use strict';

// The webContents methods that run in the page's renderer: each asks the
// page's webFrame (over "RENDERER_WEB_FRAME_METHOD") and settles with its
// answer.
const { invokeInWebContents } = require('../ipc-main-internal-utils');

// Script waits for the page's load to end: it runs in the document being
// loaded, not in the one it replaces.
function waitTillCanExecuteJavaScript(contents) {
  if (contents.getURL() && !contents.isLoadingMainFrame()) return Promise.resolve();
  return new Promise((resolve) => contents.once('did-stop-loading', () => resolve()));
}

function addPageOperations(prototype) {
  for (const method of ['insertCSS', 'insertText', 'removeInsertedCSS',
    'setVisualZoomLevelLimits']) {
    prototype[method] = function (...args) {
      return invokeInWebContents(this, 'RENDERER_WEB_FRAME_METHOD', method, ...args);
    };
  }

  prototype.executeJavaScript = async function (code, userGesture) {
    await waitTillCanExecuteJavaScript(this);
    // The browser hears of the gesture from here, not from the page: what
    // the page claims of its user is not believed.
    if (userGesture) this._notifyUserActivation();
    return invokeInWebContents(this, 'RENDERER_WEB_FRAME_METHOD',
      'executeJavaScript', String(code), !!userGesture);
  };

  prototype.executeJavaScriptInIsolatedWorld = async function (worldId, scripts,
    userGesture) {
    await waitTillCanExecuteJavaScript(this);
    if (userGesture) this._notifyUserActivation();
    return invokeInWebContents(this, 'RENDERER_WEB_FRAME_METHOD',
      'executeJavaScriptInIsolatedWorld', worldId, scripts, !!userGesture);
  };
}

// The per-page accessors over the page operations' get and set methods.
function definePageAccessors(contents) {
  for (const [name, get, set] of [
    ['audioMuted', 'isAudioMuted', 'setAudioMuted'],
    ['userAgent', 'getUserAgent', 'setUserAgent'],
  ]) {
    Object.defineProperty(contents, name, {
      get: () => contents[get](),
      set: (value) => contents[set](value),
      enumerable: true,
      configurable: true,
    });
  }
}

module.exports = { addPageOperations, definePageAccessors };
