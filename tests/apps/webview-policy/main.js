'use strict';

// Who may have a <webview> and what its guest may do: no element without
// webviewTag, and guest messages from such a page are refused; a page
// reaches only its own guests; "will-attach-webview" rewrites or refuses a
// guest; a guest never has more than its embedder allows; the preload must
// be a file.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, session, webContents } = require('kestrune');
const { waitFor, nextEvent, withTimeout, runWhenReady, sleep } = require('../support/gui');
const { expectPixels } = require('../support/pixels');
const { rendererForgeryPath } = require('../support/renderer-forgery');

const HOST = path.join(__dirname, 'host.html');
const GUEST = `file://${path.join(__dirname, 'guest.html')}`;
const BLUE = [51, 102, 204];
const RED = [204, 0, 0];

async function host(webPreferences, options = {}) {
  const win = new BrowserWindow({ width: 300, height: 200, useContentSize: true, show: false,
    ...options, webPreferences });
  win.removeMenu();
  await win.loadFile(HOST);
  return win;
}

// Adds a webview with `attributes` to the page of `win`.
function addWebView(win, attributes) {
  const text = Object.entries(attributes).map(([k, v]) => `${k}="${v}"`).join(' ');
  return win.webContents.executeJavaScript(`(() => {
    const wv = document.createElement('div');
    wv.innerHTML = '<webview ${text}></webview>';
    document.body.appendChild(wv.firstChild);
    return document.querySelectorAll('webview').length;
  })()`);
}

const guests = () => webContents.getAllWebContents().filter((c) => c.getType() === 'webview');

// An internal request a page with Node integration forges.
const forge = (win, kind, channel, args) => win.webContents.executeJavaScript(`(async () => {
  const { ipc } = process._linkedBinding('kestrune_renderer_ipc');
  try {
    const reply = ${kind === 'invoke' ? 'await ipc.invoke' : 'ipc.sendSync'}(true, ${JSON.stringify(channel)}, ${JSON.stringify(args)});
    return reply;
  } catch (error) { return { thrown: error.message }; }
})()`);
const errorOf = (reply) => {
  if (Array.isArray(reply)) return reply[0] && reply[0].message;
  return reply && reply.error;
};

runWhenReady(async () => {
  const logged = [];
  const consoleError = console.error;
  console.error = (...args) => { logged.push(args.join(' ')); consoleError(...args); };

  // Without webviewTag the element does not exist and makes no guest.
  const off = await host({});
  await addWebView(off, { src: GUEST });
  await sleep(300);
  assert.deepStrictEqual(await off.webContents.executeJavaScript(`[
    typeof customElements.get('webview'), typeof window.WebView,
    document.querySelector('webview').shadowRoot === null]`), ['undefined', 'undefined', true]);
  assert.deepStrictEqual(guests(), []);

  // A page without webviewTag that sends guest messages anyway is refused,
  // whatever the message; the main process says so on its console.
  const forger = await host({ nodeIntegration: true, contextIsolation: false, sandbox: false });
  for (const [kind, channel, args] of [
    ['invoke', 'GUEST_VIEW_MANAGER_CREATE_AND_ATTACH_GUEST', [1, 1, { src: GUEST }]],
    ['invoke', 'GUEST_VIEW_MANAGER_CALL', [1, 'loadURL', [GUEST]]],
    ['sync', 'GUEST_VIEW_MANAGER_CALL', [1, 'getURL', []]],
    ['sync', 'GUEST_VIEW_MANAGER_PROPERTY_GET', [1, 'zoomLevel']],
    ['sync', 'GUEST_VIEW_MANAGER_PROPERTY_SET', [1, 'zoomLevel', 2]],
    ['sync', 'GUEST_VIEW_MANAGER_DETACH_GUEST', [1]],
  ]) {
    const reply = await forge(forger, kind, channel, args);
    assert.match(String(errorOf(reply)), /<webview> disabled/, `${channel}: ${JSON.stringify(reply)}`);
    assert.ok(logged.includes(`<webview> IPC message ${channel} sent by WebContents with <webview> disabled (${forger.webContents.id})`),
      logged.join('\n'));
  }
  assert.deepStrictEqual(guests(), []);

  // Two embedders (the element defined in a page without context
  // isolation here): each reaches only its own guests.
  const prefs = { webviewTag: true, nodeIntegration: true, contextIsolation: false, sandbox: false };
  const a = await host(prefs, { show: true, x: 20, y: 20 });
  const b = await host(prefs);
  const attachedA = nextEvent(a.webContents, 'did-attach-webview');
  await addWebView(a, { src: GUEST, partition: 'policy-a' });
  const [, guestA] = await withTimeout(attachedA, 'did-attach-webview');
  await waitFor(() => !guestA.isLoading() && /guest\.html$/.test(guestA.getURL()), 'guest A loaded');
  await expectPixels(a, 'webview-policy-a', [[10, 10], [250, 150]], [RED, BLUE]);
  for (const [who, kind, channel, args, expected] of [
    [b, 'sync', 'GUEST_VIEW_MANAGER_CALL', [guestA.id, 'getURL', []], `Access denied to guestInstanceId: ${guestA.id}`],
    [b, 'invoke', 'GUEST_VIEW_MANAGER_CALL', [guestA.id, 'executeJavaScript', ['1']], `Access denied to guestInstanceId: ${guestA.id}`],
    [b, 'sync', 'GUEST_VIEW_MANAGER_PROPERTY_SET', [guestA.id, 'zoomLevel', 3], `Access denied to guestInstanceId: ${guestA.id}`],
    [a, 'sync', 'GUEST_VIEW_MANAGER_CALL', [99999, 'getURL', []], 'Invalid guestInstanceId: 99999'],
    [a, 'invoke', 'GUEST_VIEW_MANAGER_CALL', [guestA.id, 'setZoomLevel', [1]], 'Invalid method: setZoomLevel'],
    [a, 'sync', 'GUEST_VIEW_MANAGER_CALL', [guestA.id, 'executeJavaScript', ['1']], 'Invalid method: executeJavaScript'],
    [a, 'sync', 'GUEST_VIEW_MANAGER_CALL', [guestA.id, 'destroy', []], 'Invalid method: destroy'],
    [a, 'sync', 'GUEST_VIEW_MANAGER_PROPERTY_GET', [guestA.id, 'session'], 'Invalid property: session'],
  ]) {
    const reply = await forge(who, kind, channel, args);
    assert.match(String(errorOf(reply)), new RegExp(expected), `${channel} ${JSON.stringify(args)}: ${JSON.stringify(reply)}`);
  }
  assert.strictEqual(guestA.getZoomLevel(), 0);
  assert.strictEqual(guestA.isDestroyed(), false);

  // A forged attachment names a frame: only the sender's own sub-frames
  // can hold a guest. B's main frame, and A's element's frame number in
  // B's process, attach nothing; A's guest stays where it is.
  let attachedToB = false;
  b.webContents.on('did-attach-webview', () => { attachedToB = true; });
  const frameOfA = await a.webContents.executeJavaScript(
    `process._linkedBinding('kestrune_renderer_web_frame').mainFrame.getWebFrameId(
      document.querySelector('webview').shadowRoot.querySelector('iframe').contentWindow)`);
  for (const frameId of [b.webContents.mainFrame.routingId, frameOfA, -5]) {
    const reply = await forge(b, 'invoke', 'GUEST_VIEW_MANAGER_CREATE_AND_ATTACH_GUEST',
      [frameId, 77, { src: GUEST }]);
    assert.strictEqual(typeof reply.result, 'number', JSON.stringify(reply));
  }
  await sleep(300);
  assert.strictEqual(attachedToB, false);
  assert.strictEqual(guestA.hostWebContents, a.webContents);
  await expectPixels(a, 'webview-policy-a-after-forgery', [[10, 10]], [RED]);
  assert.strictEqual(b.webContents.isCrashed(), false);

  // "will-attach-webview" sees the guest's preferences (with what the
  // embedder forces on them) and may change them, or refuse the guest.
  const cases = [
    {
      name: 'context isolation and sandbox are inherited',
      embedder: { webviewTag: true, sandbox: true },
      attributes: { src: GUEST, webpreferences: 'sandbox=no, contextIsolation=no, javascript=yes', nodeintegration: '' },
      expected: { sandbox: true, contextIsolation: true, nodeIntegration: false, javascript: true },
    },
    {
      name: 'a sandboxed embedder without context isolation',
      embedder: { webviewTag: true, sandbox: true, contextIsolation: false },
      attributes: { src: GUEST, webpreferences: 'sandbox=no' },
      expected: { sandbox: true },
    },
    {
      name: 'javascript off is inherited',
      embedder: { webviewTag: true, javascript: false },
      attributes: { src: GUEST, webpreferences: 'javascript=yes' },
      expected: { javascript: false },
    },
    {
      name: 'the element asks for what the embedder allows',
      embedder: { webviewTag: true, nodeIntegration: true, contextIsolation: false, sandbox: false },
      attributes: { src: GUEST, nodeintegration: '', allowpopups: '', disablewebsecurity: '', partition: 'persist:wv' },
      expected: { nodeIntegration: true, disablePopups: false, webSecurity: false, partition: 'persist:wv' },
    },
    {
      name: 'webpreferences pairs override the attributes',
      embedder: { webviewTag: true, nodeIntegration: true, contextIsolation: false, sandbox: false },
      attributes: { src: GUEST, nodeintegration: '', webpreferences: 'nodeIntegration=no, zoomFactor=1.5, spellcheck' },
      expected: { nodeIntegration: false, zoomFactor: 1.5, spellcheck: true },
    },
  ];
  for (const { name, embedder, attributes, expected } of cases) {
    const win = await host(embedder);
    const willAttach = nextEvent(win.webContents, 'will-attach-webview');
    await addWebView(win, attributes);
    const [, webPreferences, params] = await withTimeout(willAttach, name);
    for (const [key, value] of Object.entries(expected)) {
      assert.deepStrictEqual(webPreferences[key], value, `${name}: ${key}`);
    }
    assert.strictEqual(params.src, GUEST, name);
    win.destroy();
  }

  // A handler's changes make the guest; a prevented one makes none and
  // the element hears "destroyed".
  const policy = await host({ webviewTag: true });
  policy.webContents.on('will-attach-webview', (event, webPreferences, params) => {
    if (params.src.endsWith('#refuse')) event.preventDefault();
    else webPreferences.partition = 'rewritten-by-handler';
  });
  const attachedPolicy = nextEvent(policy.webContents, 'did-attach-webview');
  await addWebView(policy, { src: GUEST });
  const [, rewritten] = await withTimeout(attachedPolicy, 'rewritten guest attached');
  assert.strictEqual(rewritten.session, session.fromPartition('rewritten-by-handler'));
  const before = guests().length;
  await policy.webContents.executeJavaScript(`new Promise((resolve) => {
    const holder = document.createElement('div');
    holder.innerHTML = '<webview src="${GUEST}#refuse"></webview>';
    const wv = holder.firstChild;
    wv.addEventListener('destroyed', () => resolve());
    document.body.appendChild(wv);
  })`);
  assert.strictEqual(guests().length, before);

  // A preload that is not a file reads as none, and the page hears why;
  // a partition cannot change once the element has navigated.
  const attributesWin = await host({ webviewTag: true });
  const messages = [];
  attributesWin.webContents.on('console-message', (event, level, message) => messages.push(message));
  const attachedAttributes = nextEvent(attributesWin.webContents, 'did-attach-webview');
  await addWebView(attributesWin, { src: GUEST, preload: 'http://127.0.0.1:9/preload.js', partition: 'first' });
  const [, attributesGuest] = await withTimeout(attachedAttributes, 'attributes guest');
  assert.strictEqual(attributesGuest.session, session.fromPartition('first'));
  assert.deepStrictEqual(attributesGuest._getPreloadPaths ? attributesGuest._getPreloadPaths() : [], []);
  const afterNavigation = await attributesWin.webContents.executeJavaScript(`(() => {
    const wv = document.querySelector('webview');
    const preload = wv.preload;
    wv.partition = 'second';
    return [preload, wv.partition];
  })()`);
  assert.deepStrictEqual(afterNavigation, ['', 'first']);
  await waitFor(() => messages.includes('Only "file:" protocol is supported in "preload" attribute.') &&
    messages.includes('The object has already navigated, so its partition cannot be changed.'),
  `the attribute messages: ${JSON.stringify(messages)}`);

  // Only a sub-frame has an element to be placed at, and only a main
  // frame a size its document would like, each within reason: a renderer
  // that says otherwise is ended, the browser goes on.
  for (const [name, inSubFrame, call, killed] of [
    ['a main frame placed', false, 'forgeEmbeddedRect(0, 0, 10, 10)', true],
    ['a negative size', true, 'forgeEmbeddedRect(0, 0, -1, 10)', true],
    ['a box beyond any page', true, 'forgeEmbeddedRect(0, 0, 10, 1 << 24)', true],
    ['a sub-frame within reason', true, 'forgeEmbeddedRect(5, 5, 10, 10)', false],
    ['a sub-frame\'s preferred size', true, 'forgePreferredSize(10, 10)', true],
    ['a negative preferred size', false, 'forgePreferredSize(10, -10)', true],
    ['a main frame\'s preferred size', false, 'forgePreferredSize(640, 480)', false],
  ]) {
    const victim = await host({ nodeIntegration: true, nodeIntegrationInSubFrames: true,
      contextIsolation: false, sandbox: false });
    await victim.webContents.executeJavaScript(`new Promise((resolve) => {
      const iframe = document.createElement('iframe');
      iframe.onload = () => resolve();
      iframe.src = ${JSON.stringify(GUEST)};
      document.body.appendChild(iframe);
    })`);
    const frame = inSubFrame ? victim.webContents.mainFrame.frames[0] : victim.webContents.mainFrame;
    let gone = null;
    victim.webContents.once('render-process-gone', (event, details) => { gone = details; });
    const sent = frame.executeJavaScript(`require(${JSON.stringify(rendererForgeryPath)})
      .${call}; 'sent'`).catch((error) => error.message);
    if (killed) {
      await waitFor(() => gone, `the renderer ending for ${name}`);
      assert.strictEqual(gone.reason, 'killed', name);
    } else {
      assert.strictEqual(await sent, 'sent', name);
      assert.strictEqual(await victim.webContents.executeJavaScript('6 * 7'), 42, name);
      assert.strictEqual(gone, null, name);
    }
    victim.destroy();
  }

  // Closing an embedder takes its guests with it.
  const destroyed = nextEvent(guestA, 'destroyed');
  a.destroy();
  await withTimeout(destroyed, 'guest destroyed with its embedder');
  console.error = consoleError;
});
