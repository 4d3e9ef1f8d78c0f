'use strict';

// Sets <webview> up in a main frame: the element for an embedder whose
// webviewTag is on, focus reports for a guest.

const { ipcRendererInternal } = require('../ipc-renderer-internal');

function webViewInit(webviewTag, isWebView) {
  if (isWebView) {
    window.addEventListener('focus', () => {
      ipcRendererInternal.send('GUEST_VIEW_MANAGER_FOCUS_CHANGE', true);
    });
    window.addEventListener('blur', () => {
      ipcRendererInternal.send('GUEST_VIEW_MANAGER_FOCUS_CHANGE', false);
    });
    return;
  }
  if (!webviewTag) return;
  const guestViewInternal = require('./guest-view-internal');
  if (process.contextIsolated) {
    // The page's own world defines the element (see the isolated bundle).
    const v8Util = process._linkedBinding('kestrune_common_v8_util');
    v8Util.setHiddenValue(window, 'guestViewInternal', guestViewInternal);
    return;
  }
  // The element's own code lives in the isolated bundle, compiled only for
  // the pages that use it.
  const binding = process._linkedBinding('kestrune_renderer_web_frame');
  binding.setupWebView({
    guestViewInternal,
    allowGuestViewElementDefinition: (window, callback) =>
      binding.mainFrame.allowGuestViewElementDefinition(window, callback),
    setIsWebView: (iframe) => binding.setIsWebView(iframe),
  });
}

module.exports = { webViewInit };
