'use strict';

const { ipcRendererInternal } = require('./ipc-renderer-internal');
const { internalContextBridge } = require('./api/context-bridge');

const { contextIsolationEnabled } = internalContextBridge;

// With context isolation the framework runs in its own world: what it
// changes of the window is installed in the page's world as well.
function overrideValue(path, value) {
  if (contextIsolationEnabled) {
    internalContextBridge.overrideGlobalValueFromIsolatedWorld(path, value);
  }
}

function overrideGetter(path, getter) {
  if (contextIsolationEnabled) {
    internalContextBridge.overrideGlobalPropertyFromIsolatedWorld(path, getter);
  }
}

// The window functions a page with the framework's environment gets.
function windowSetup(isWebView, isHiddenPage) {
  // A page with Node closes its window as the main process closes it (with
  // the window's own close events); a sandboxed page keeps the engine's
  // close, which closes the page.
  if (!process.sandboxed && !isWebView) {
    window.close = function () {
      ipcRendererInternal.send('BROWSER_WINDOW_CLOSE');
    };
    overrideValue(['close'], window.close);
  }

  window.prompt = function () {
    throw new Error('prompt() is and will not be supported.');
  };
  overrideValue(['prompt'], window.prompt);

  if (isWebView) {
    // A guest is as visible as its <webview>, which the embedder tells.
    let visibilityState = isHiddenPage ? 'hidden' : 'visible';
    ipcRendererInternal.on('GUEST_INSTANCE_VISIBILITY_CHANGE',
      (event, state) => {
        if (visibilityState === state) return;
        visibilityState = state;
        document.dispatchEvent(new Event('visibilitychange'));
      });
    const getHidden = () => visibilityState !== 'visible';
    const getVisibilityState = () => visibilityState;
    Object.defineProperty(document, 'hidden', { get: getHidden });
    overrideGetter(['document', 'hidden'], getHidden);
    Object.defineProperty(document, 'visibilityState',
      { get: getVisibilityState });
    overrideGetter(['document', 'visibilityState'], getVisibilityState);
  }
}

module.exports = { windowSetup };
