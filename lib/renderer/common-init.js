'use strict';

const { windowSetup } = require('./window-setup');
const { webFrameInit } = require('./web-frame-init');
const { securityWarnings } = require('./security-warnings');

// What every page context with the framework's environment shares: the
// hook through which messages from the main process reach the page's
// emitters (internal ones only the framework's), the window's set-up, the
// main process's page operations and the developer's security warnings.
function initPageCommon() {
  const v8Util = process._linkedBinding('kestrune_common_v8_util');
  const { mainFrame } = process._linkedBinding('kestrune_renderer_web_frame');
  const nodeIntegration = mainFrame.getWebPreference('nodeIntegration') === true;
  const hiddenPage = mainFrame.getWebPreference('hiddenPage') === true;
  const isWebView = mainFrame.getWebPreference('isWebView') === true;

  // Made now: a page without Node integration loses `process` once loaded.
  const ipcRenderer = require('./api/ipc-renderer');
  const { ipcRendererInternal } = require('./ipc-renderer-internal');
  const deliver = (emitter, channel, ports, args) => {
    emitter.emit(channel, { sender: emitter, ports }, ...args);
  };
  v8Util.setHiddenValue(globalThis, 'ipcNative', {
    onMessage(internal, channel, ports, args) {
      deliver(internal ? ipcRendererInternal : ipcRenderer, channel, ports,
        args);
    },
  });

  switch (window.location.protocol) {
    // The DevTools front end gets its own set-up, which comes with
    // DevTools.
    case 'devtools:':
      require('./inspector').inspectorInit();
      break;
    case 'chrome-extension:':
    case 'chrome:':
      break;
    default:
      windowSetup(isWebView, hiddenPage);
  }

  webFrameInit();

  // Only embedders and guests have anything to set up for <webview>.
  const webviewTag = mainFrame.getWebPreference('webviewTag') === true;
  if (process.isMainFrame && (webviewTag || isWebView)) {
    require('./web-view/web-view-init').webViewInit(webviewTag, isWebView);
  }

  if (process.isMainFrame) securityWarnings(nodeIntegration);
}

module.exports = { initPageCommon };
