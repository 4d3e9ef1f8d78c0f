'use strict';

// A page that embeds another site in a <webview>: the guest runs in its own
// renderer and session, shows inside the embedder's window at the element's
// box, takes the pointer and the keyboard there, relays its events to the
// element and answers the element's methods; a guest that crashes leaves
// its embedder running, and a removed element takes its guest with it. The
// guest follows its embedder's zoom and its window's visibility.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, webContents } = require('kestrune');
const { waitFor, nextEvent, withTimeout, runWhenReady, xdotool, sleep } = require('../support/gui');
const { expectPixels } = require('../support/pixels');

const BLUE = [0x33, 0x66, 0xcc];
const RED = [204, 0, 0];
const YELLOW = [255, 204, 0];
const GREEN = [0, 153, 0];

runWhenReady(async () => {
  const win = new BrowserWindow({ x: 30, y: 40, width: 400, height: 300, useContentSize: true,
    webPreferences: { webviewTag: true } });
  win.removeMenu();
  const embedder = win.webContents;
  const inPage = (code) => embedder.executeJavaScript(code);
  const seen = () => inPage('window.seen');
  const attached = nextEvent(embedder, 'did-attach-webview');
  await win.loadFile(path.join(__dirname, 'embedder.html'));
  const [, guest] = await withTimeout(attached, 'did-attach-webview');
  await waitFor(async () => (await seen()).some((e) => e.type === 'did-finish-load'),
    'the guest loaded');

  // Its own kind of page, in its own renderer and session.
  assert.strictEqual(guest.getType(), 'webview');
  assert.strictEqual(guest.hostWebContents, embedder);
  assert.strictEqual(embedder.hostWebContents, null);
  assert.notStrictEqual(guest.getOSProcessId(), embedder.getOSProcessId());
  assert.notStrictEqual(guest.session, embedder.session);
  assert.strictEqual(guest.getLastWebPreferences().contextIsolation, true);

  // Drawn inside the embedder at the element's box.
  await expectPixels(win, 'webview-guest-shown',
    [[45, 45], [330, 230], [20, 20], [350, 120], [200, 260]],
    [RED, RED, BLUE, BLUE, BLUE]);

  // The guest's events reach the element with the table's properties.
  const events = await seen();
  const find = (type) => events.find((e) => e.type === type);
  for (const [type, props] of [
    ['did-start-loading', {}],
    ['dom-ready', {}],
    ['page-title-updated', { title: 'guest page' }],
    ['console-message', { message: 'guest ready' }],
    ['load-commit', { isMainFrame: true }],
    ['did-navigate', { httpResponseCode: -1 }],
    ['did-frame-finish-load', { isMainFrame: true }],
    ['did-finish-load', {}],
    ['did-stop-loading', {}],
  ]) {
    const event = find(type);
    assert.ok(event, `${type} reached the element: ${JSON.stringify(events.map((e) => e.type))}`);
    for (const [key, value] of Object.entries(props)) {
      assert.deepStrictEqual(event[key], value, `${type}.${key}`);
    }
  }
  assert.match(find('load-commit').url, /\/guest\.html$/);
  assert.strictEqual(find('console-message').level, 1);
  const order = events.map((e) => e.type);
  assert.ok(order.indexOf('dom-ready') < order.indexOf('did-finish-load'), order.join());

  // Methods run on the guest, synchronous ones and promised ones.
  const results = await inPage(`(async () => {
    const wv = document.getElementById('wv');
    return {
      id: wv.getWebContentsId(),
      url: wv.getURL(),
      title: wv.getTitle(),
      loading: wv.isLoading(),
      canGoBack: wv.canGoBack(),
      sum: await wv.executeJavaScript('20 + 22'),
      preload: await wv.executeJavaScript('window.guestApi.hello()'),
      guestSeesNode: await wv.executeJavaScript('typeof require + typeof process'),
      guestIsTop: await wv.executeJavaScript('window.top === window && window.parent === window'),
      zoomFactor: wv.zoomFactor,
      internalFrame: wv.contentWindow.location.href,
      reachesGuest: typeof wv.contentWindow.guestApi,
    };
  })()`);
  assert.deepStrictEqual(results, {
    id: guest.id,
    url: guest.getURL(),
    title: 'guest page',
    loading: false,
    canGoBack: false,
    sum: 42,
    preload: 'from the preload',
    guestSeesNode: 'undefinedundefined',
    guestIsTop: true,
    zoomFactor: 1,
    internalFrame: 'about:blank',
    reachesGuest: 'undefined',
  });
  assert.match(results.url, /\/guest\.html$/);
  await inPage(`document.getElementById('wv').insertCSS('h1 { color: rgb(1, 2, 3) }')`);
  assert.strictEqual(await guest.executeJavaScript(
    'getComputedStyle(document.querySelector("h1")).color'), 'rgb(1, 2, 3)');

  // Errors of the guest's methods come back to the page.
  assert.strictEqual(await inPage(`(async () => {
    try { await document.getElementById('wv').executeJavaScript('throw new Error("boom")'); }
    catch (error) { return 'rejected'; }
    return 'resolved';
  })()`), 'rejected');
  assert.strictEqual(await inPage(`(() => {
    const loose = document.createElement('webview');
    try { loose.getURL(); } catch (error) { return error.message; }
  })()`), 'The WebView must be attached to the DOM and the dom-ready event emitted before this method can be called.');

  // send() reaches the guest's preload; its sendToHost comes back as
  // ipc-message on the element.
  await inPage(`document.getElementById('wv').send('ping', 21)`);
  await waitFor(async () => (await seen()).some((e) => e.type === 'ipc-message'), 'ipc-message');
  const message = (await seen()).find((e) => e.type === 'ipc-message');
  assert.strictEqual(message.channel, 'pong');
  assert.deepStrictEqual(message.args, [42]);
  assert.strictEqual(message.frameId[0], guest.getProcessId());

  // The pointer over the guest and the keyboard go to the guest.
  const { x, y } = win.getContentBounds();
  xdotool('mousemove', x + 150, y + 120);
  xdotool('click', 1);
  await expectPixels(win, 'webview-guest-clicked', [[150, 120], [20, 20]], [YELLOW, BLUE]);
  xdotool('type', 'hi');
  await waitFor(async () => (await guest.executeJavaScript('window.keys')) === 'hi',
    'keys reached the guest');
  assert.strictEqual(await inPage('window.keysInEmbedder || ""'), '');

  // Navigating through src: the guest follows, its history too.
  await inPage(`document.getElementById('wv').src = 'other.html'`);
  await waitFor(() => /\/other\.html$/.test(guest.getURL()) && !guest.isLoading(),
    'the guest navigated');
  await expectPixels(win, 'webview-guest-navigated', [[150, 120], [20, 20]], [GREEN, BLUE]);
  assert.strictEqual(await inPage(`document.getElementById('wv').canGoBack()`), true);
  await inPage(`document.getElementById('wv').goBack()`);
  await waitFor(() => /\/guest\.html$/.test(guest.getURL()) && !guest.isLoading(), 'back');
  // The element's src follows the guest's committed page.
  await waitFor(async () => /\/guest\.html$/.test(await inPage(
    `document.getElementById('wv').getAttribute('src')`)), 'src follows load-commit');

  // A load that fails reaches the element with its error.
  await inPage(`document.getElementById('wv').src = 'missing.html'`);
  await waitFor(async () => (await seen()).some((e) => e.type === 'did-fail-load'), 'did-fail-load');
  const failed = (await seen()).find((e) => e.type === 'did-fail-load');
  assert.strictEqual(failed.errorCode, -6);
  assert.strictEqual(failed.errorDescription, 'ERR_FILE_NOT_FOUND');
  assert.match(failed.validatedURL, /\/missing\.html$/);
  assert.strictEqual(failed.isMainFrame, true);
  await inPage(`document.getElementById('wv').src = 'guest.html'`);
  await waitFor(() => /\/guest\.html$/.test(guest.getURL()) && !guest.isLoading(), 'guest again');

  // The guest follows its embedder's zoom: drawn larger at a place
  // scaled with the embedder's page.
  embedder.setZoomLevel(1);
  await waitFor(() => Math.abs(guest.getZoomLevel() - 1) < 0.001, 'the guest zoomed');
  await expectPixels(win, 'webview-guest-zoomed', [[45, 45], [50, 50], [20, 20]], [BLUE, RED, BLUE]);
  embedder.setZoomLevel(0);
  await waitFor(() => Math.abs(guest.getZoomLevel()) < 0.001, 'the guest unzoomed');

  // Scrolling the embedder moves the guest with its element.
  await inPage('document.body.style.height = "1000px"; window.scrollTo(0, 30); 1');
  await expectPixels(win, 'webview-guest-scrolled', [[45, 15], [45, 225], [45, 5]], [RED, BLUE, BLUE]);
  await inPage('window.scrollTo(0, 0); document.body.style.height = ""; 1');
  await expectPixels(win, 'webview-guest-unscrolled', [[45, 45], [45, 5]], [RED, BLUE]);

  // A guest is as visible as its embedder's window.
  win.hide();
  await waitFor(async () => (await guest.executeJavaScript('document.visibilityState')) === 'hidden',
    'the guest hidden with its window');
  win.show();
  await waitFor(async () => (await guest.executeJavaScript('document.visibilityState')) === 'visible',
    'the guest shown with its window');

  // A crashed guest tells its element; the embedder goes on.
  const gone = nextEvent(guest, 'render-process-gone');
  guest.forcefullyCrashRenderer();
  const [, goneDetails] = await withTimeout(gone, 'guest render-process-gone');
  await waitFor(async () => (await seen()).some((e) => e.type === 'render-process-gone'),
    'render-process-gone on the element');
  const goneEvent = (await seen()).find((e) => e.type === 'render-process-gone');
  assert.deepStrictEqual(goneEvent.details, goneDetails);
  assert.ok((await seen()).some((e) => e.type === 'crashed'), 'crashed on the element');
  assert.notStrictEqual(goneDetails.reason, 'clean-exit');
  assert.strictEqual(await inPage('document.body.style.background = "rgb(0, 0, 0)"; 7'), 7);
  await expectPixels(win, 'webview-embedder-after-crash', [[20, 20]], [[0, 0, 0]]);
  assert.strictEqual(embedder.isCrashed(), false);

  // A guest loads again after its crash.
  await inPage(`document.getElementById('wv').reload()`);
  await waitFor(() => !guest.isCrashed() && !guest.isLoading(), 'the guest reloaded');
  await expectPixels(win, 'webview-guest-reloaded', [[150, 120]], [RED]);

  // Removing the element takes its guest with it, and its pixels.
  const destroyed = nextEvent(guest, 'destroyed');
  await inPage(`document.getElementById('wv').remove()`);
  await withTimeout(destroyed, 'guest destroyed with its element');
  assert.ok(!webContents.getAllWebContents().some((c) => c.getType() === 'webview'));
  await expectPixels(win, 'webview-removed', [[150, 120]], [[0, 0, 0]]);
  await sleep(0);
});
