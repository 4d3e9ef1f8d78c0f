'use strict';

// Runs in the main world of a context-isolated page whose webviewTag is
// on, with what the renderer client hands over: the <webview> element is
// defined where the page's scripts can use it, its messages still go
// through the isolated world.

const { markBundle } = require('../common/bundle');

markBundle('isolated_bundle');

/* global isolatedApi */
try {
  if (isolatedApi.guestViewInternal) {
    const { setupWebView } = require('../renderer/web-view/web-view-element');
    setupWebView(isolatedApi);
  }
} catch (error) {
  console.error(`Kestrune isolated_renderer.bundle script failed to run: ${error}`);
}
