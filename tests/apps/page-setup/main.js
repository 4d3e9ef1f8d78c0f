'use strict';

// What the framework sets up in every page: window.close() and prompt() in
// each kind of page (and in the page's own world under context isolation),
// preloads that keep Node's globals after the page lost them, the main
// process's requests to the page's webFrame, the developer's security
// warnings, and what the engine's fixed preferences let file: pages do.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, webContents } = require('kestrune');
const { runWhenReady, nextEvent, waitFor, withTimeout } = require('../support/gui');

const pages = path.join(__dirname, 'pages');
const page = (name) => path.join(pages, name);

// The page's main world runs `code`.
const inPage = (contents, code) =>
  withTimeout(contents.mainFrame.executeJavaScript(code), 'the page script');

const kPromptProbe = `(() => {
  try {
    return 'returned ' + prompt('question', 'answer');
  } catch (error) {
    return error.message;
  }
})()`;

// [name, webPreferences, what closes]: a page with the framework's Node
// environment asks the main process to close its window (whose close event
// comes before the page's); a sandboxed page keeps the engine's close,
// which closes the page and with it the window, without the window's event.
const kKinds = [
  ['Node integration', { nodeIntegration: true, contextIsolation: false, sandbox: false }, 'window'],
  ['Node integration, context isolation', { nodeIntegration: true, contextIsolation: true, sandbox: false }, 'window'],
  ['no Node integration, not sandboxed', { contextIsolation: false, sandbox: false }, 'window'],
  ['not sandboxed, context isolation', { contextIsolation: true, sandbox: false }, 'window'],
  ['sandboxed', { sandbox: true, contextIsolation: false }, 'page'],
  ['sandboxed, context isolation', { sandbox: true, contextIsolation: true }, 'page'],
];

async function closeAndPromptInEveryKindOfPage() {
  for (const [name, webPreferences, closer] of kKinds) {
    const win = new BrowserWindow({ show: false, webPreferences });
    try {
      await withTimeout(win.loadFile(page('plain.html')), `${name}: load`);
      assert.deepStrictEqual({ name, prompt: await inPage(win.webContents, kPromptProbe) },
        { name, prompt: 'prompt() is and will not be supported.' });

      const heard = [];
      win.on('close', () => heard.push('window close'));
      win.webContents.on('close', () => heard.push('page close'));
      const closed = nextEvent(win, 'closed');
      // The page goes while its script runs: the answer may never come.
      win.webContents.mainFrame.executeJavaScript('window.close()').catch(() => {});
      await withTimeout(closed, `${name}: the window to close`);
      assert.deepStrictEqual({ name, heard },
        { name, heard: closer === 'window' ? ['window close', 'page close'] : ['page close'] });
    } finally {
      if (!win.isDestroyed()) win.destroy();
    }
  }
}

// Without Node integration and context isolation the page's world loses
// Node's globals once loaded; a preload's own code keeps them.
async function preloadsKeepNodesGlobalsAfterThePageLostThem() {
  const contents = webContents.create({
    contextIsolation: false,
    sandbox: false,
    preload: page('late-preload.js'),
  });
  try {
    const late = nextEvent(contents.ipc, 'late');
    await withTimeout(contents.loadFile(page('plain.html')), 'load');
    const [, seen, pageProcess] = await withTimeout(late, 'the preload');
    assert.deepStrictEqual(seen, ['renderer', true, 2]);
    assert.strictEqual(pageProcess, 'undefined');
  } finally {
    contents.destroy();
  }
}

// The main process's page operations reach the page's webFrame on an
// internal request, answered on the request's own channel: (null, result)
// or (error). The page with Node plays the main process's part here.
async function webFrameRequestsAreAnswered() {
  const contents = webContents.create({ nodeIntegration: true, contextIsolation: false, sandbox: false });
  try {
    await withTimeout(contents.loadFile(page('plain.html')), 'load');
    const replies = await inPage(contents, `(async () => {
      const { ipc } = process._linkedBinding('kestrune_renderer_ipc');
      const v8Util = process._linkedBinding('kestrune_common_v8_util');
      const replies = [];
      ipc.send = (internal, channel, args) => {
        replies.push([internal, channel,
          ...args.map((a) => (a instanceof Error ? a.message : a))]);
      };
      const { onMessage } = v8Util.getHiddenValue(globalThis, 'ipcNative');
      onMessage(true, 'RENDERER_WEB_FRAME_METHOD', [], [7, 'getWebPreference', 'nodeIntegration']);
      onMessage(true, 'RENDERER_WEB_FRAME_METHOD', [], [8, 'getWebPreference', 'noSuchPreference']);
      onMessage(true, 'RENDERER_WEB_FRAME_METHOD', [], [9, 'getWebPreference']);
      // Not a framework request: the application's listeners only.
      onMessage(false, 'RENDERER_WEB_FRAME_METHOD', [], [10, 'getWebPreference', 'nodeIntegration']);
      await new Promise((resolve) => setTimeout(resolve, 0));
      // Each is answered when its handler is done, in no fixed order.
      return replies.sort((a, b) => a[1].localeCompare(b[1]));
    })()`);
    assert.deepStrictEqual(replies, [
      [true, 'RENDERER_WEB_FRAME_METHOD_RESPONSE_7', null, true],
      [true, 'RENDERER_WEB_FRAME_METHOD_RESPONSE_8', null, null],
      // The binding layer's own error for the missing name.
      [true, 'RENDERER_WEB_FRAME_METHOD_RESPONSE_9', 'Insufficient number of arguments.'],
    ]);
  } finally {
    contents.destroy();
  }
}

const kMoreInformation = [
  'For more information and help, consult',
  'docs/security.md.',
  'This warning will not show up',
  'once the app is packaged.',
];
// Web security off lets insecure content run too: two warnings.
const kWarnings = [
  ['Kestrune Security Warning (Disabled webSecurity) This renderer process has "webSecurity" disabled. This',
    '  exposes users of this app to severe security risks.',
    ''],
  ['Kestrune Security Warning (allowRunningInsecureContent) This renderer process has "allowRunningInsecureContent"',
    '  enabled. This exposes users of this app to severe security risks.',
    '',
    '  '],
].map((lines) => [...lines, ...kMoreInformation].join('\n'));

// The warnings of a page with web security off, by the environment: shown
// in the framework's own executable unless disabled, and enabling wins.
async function securityWarningsFollowTheEnvironment() {
  const cases = [
    ['by default', {}, true],
    ['disabled', { KESTRUNE_DISABLE_SECURITY_WARNINGS: '1' }, false],
    ['disabled and enabled', { KESTRUNE_DISABLE_SECURITY_WARNINGS: '1', KESTRUNE_ENABLE_SECURITY_WARNINGS: '1' }, true],
  ];
  for (const sandbox of [true, false]) {
    for (const [name, env, shown] of cases) {
      const what = `${name}${sandbox ? ', sandboxed' : ''}`;
      Object.assign(process.env, env);
      const contents = webContents.create({ webSecurity: false, sandbox });
      try {
        const warnings = [];
        contents.on('console-message', (event, level, message) => {
          if (message.includes('Security Warning')) warnings.push(message);
        });
        await withTimeout(contents.loadFile(page('plain.html')), `${what}: load`);
        if (shown) {
          await waitFor(() => warnings.length === kWarnings.length, `${what}: the warnings`);
        } else {
          // Nothing to wait for: long enough for the warning to have come.
          await new Promise((resolve) => setTimeout(resolve, 1500));
        }
        assert.deepStrictEqual({ what, warnings }, { what, warnings: shown ? kWarnings : [] });
      } finally {
        contents.destroy();
        for (const key of Object.keys(env)) delete process.env[key];
      }
    }
  }
}

// A <webview> guest is as visible as its embedder tells it, in the page's
// own world too; its window.close() is the engine's, which closes the page
// (the guest's object stays until its embedder removes it).
async function webviewGuestsAreAsVisibleAsTheyAreTold() {
  for (const contextIsolation of [false, true]) {
    const what = `context isolation ${contextIsolation}`;
    const contents = webContents.create({ type: 'webview', sandbox: false, contextIsolation });
    try {
      await withTimeout(contents.loadFile(page('plain.html')), `${what}: load`);
      await inPage(contents, `window.changes = [];
        document.addEventListener('visibilitychange', () => changes.push(document.visibilityState));`);
      const seen = async (until) => {
        const probe = '[document.hidden, document.visibilityState, changes.join()]';
        let got;
        await waitFor(() => {
          inPage(contents, probe).then((value) => { got = value; });
          return got && got[2] === until;
        }, `${what}: the changes ${until}`);
        return got;
      };
      assert.deepStrictEqual({ what, seen: await seen('') }, { what, seen: [false, 'visible', ''] });
      contents._sendInternal('GUEST_INSTANCE_VISIBILITY_CHANGE', 'hidden');
      assert.deepStrictEqual({ what, seen: await seen('hidden') }, { what, seen: [true, 'hidden', 'hidden'] });
      // Only a change is an event.
      contents._sendInternal('GUEST_INSTANCE_VISIBILITY_CHANGE', 'hidden');
      contents._sendInternal('GUEST_INSTANCE_VISIBILITY_CHANGE', 'visible');
      assert.deepStrictEqual({ what, seen: await seen('hidden,visible') },
        { what, seen: [false, 'visible', 'hidden,visible'] });

      const closed = nextEvent(contents, 'close');
      contents.mainFrame.executeJavaScript('window.close()').catch(() => {});
      await withTimeout(closed, `${what}: the page to close`);
      assert.strictEqual(contents.isDestroyed(), false);
    } finally {
      contents.destroy();
    }
  }
}

// A page that a listener of its own close event destroys takes no other
// page with it.
async function aPageDestroyedAsItClosesTakesNoOtherWithIt() {
  for (const type of [undefined, 'webview']) {
    const what = type || 'a page';
    const contents = webContents.create({ type, sandbox: true });
    await withTimeout(contents.loadFile(page('plain.html')), `${what}: load`);
    const closed = nextEvent(contents, 'close');
    contents.once('close', () => contents.destroy());
    contents.mainFrame.executeJavaScript('window.close()').catch(() => {});
    await withTimeout(closed, `${what}: the page to close`);
    const next = webContents.create({ sandbox: true });
    try {
      await withTimeout(next.loadFile(page('parent.html')), `${what}: the next page`);
      assert.strictEqual(await inPage(next, 'document.title'), 'parent');
    } finally {
      next.destroy();
    }
  }
}

// Every page may reach its file: frames' documents (the engine's fixed
// preferences); a data: page still cannot.
async function filePagesReachTheirFileFrames() {
  const cases = [
    ['a file: page', (contents) => contents.loadFile(page('parent.html')), 'from the child'],
    ['a data: page', (contents) => contents.loadURL('data:text/html,' + encodeURIComponent(
      `<iframe src="${require('node:url').pathToFileURL(page('child.html')).href}"></iframe>`)), 'refused'],
  ];
  for (const [name, load, expected] of cases) {
    const contents = webContents.create({ sandbox: true });
    try {
      const stopped = nextEvent(contents, 'did-stop-loading');
      await withTimeout(load(contents), `${name}: load`);
      await withTimeout(stopped, `${name}: its frame`);
      const seen = await inPage(contents, `(() => {
        const d = document.querySelector('iframe').contentDocument;
        const secret = d && d.getElementById('secret');
        return secret ? secret.textContent : 'refused';
      })()`);
      assert.deepStrictEqual({ name, seen }, { name, seen: expected });
    } finally {
      contents.destroy();
    }
  }
}

// The history API of a file: page moves among file: URLs (and the main
// process follows); other URLs stay out of reach, and a data: page stays
// where it is.
async function filePagesMoveTheirHistoryAmongFileURLs() {
  const fileURL = (name) => require('node:url').pathToFileURL(page(name)).href;
  const pushState = (target) => `(() => {
    try {
      history.pushState({}, '', ${JSON.stringify(target)});
      return location.href;
    } catch (error) {
      return error.name;
    }
  })()`;
  const contents = webContents.create({ sandbox: true });
  try {
    await withTimeout(contents.loadFile(page('plain.html')), 'load');
    const cases = [
      ['#part', fileURL('plain.html') + '#part'],
      ['child.html?q=1', fileURL('child.html') + '?q=1'],
      ['https://example.test/', 'SecurityError'],
    ];
    for (const [target, expected] of cases) {
      assert.deepStrictEqual({ target, got: await inPage(contents, pushState(target)) },
        { target, got: expected });
    }
    await waitFor(() => contents.getURL() === fileURL('child.html') + '?q=1', 'the main process to follow');
    assert.strictEqual(contents.isCrashed(), false);

    await withTimeout(contents.loadURL('data:text/html,<p>data</p>'), 'the data: page');
    for (const target of ['data:text/html,<p>other</p>', fileURL('plain.html')]) {
      assert.deepStrictEqual({ target, got: await inPage(contents, pushState(target)) },
        { target, got: 'SecurityError' });
    }
  } finally {
    contents.destroy();
  }
}

runWhenReady(async () => {
  await closeAndPromptInEveryKindOfPage();
  await preloadsKeepNodesGlobalsAfterThePageLostThem();
  await webFrameRequestsAreAnswered();
  await securityWarningsFollowTheEnvironment();
  await webviewGuestsAreAsVisibleAsTheyAreTold();
  await aPageDestroyedAsItClosesTakesNoOtherWithIt();
  await filePagesReachTheirFileFrames();
  await filePagesMoveTheirHistoryAmongFileURLs();
});
