'use strict';

// The extension functions answered over pages: tabs, scripting, action and
// runtime, each with its errors; what an extension sees depends on its
// permissions and manifest version; a frame that forges a call in an
// extension's name ends its own renderer and runs nothing.
const assert = require('node:assert');
const http = require('node:http');
const path = require('node:path');
const { session, webContents } = require('kestrune');
const { runWhenReady, nextEvent, waitFor, withTimeout } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');

function startServer() {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    if (request.url.startsWith('/framing?')) {
      const src = decodeURIComponent(request.url.slice('/framing?'.length));
      response.end(`<!DOCTYPE html><iframe src="${src}page.html"></iframe>`);
      return;
    }
    response.end(request.url === '/frame' ? '<!DOCTYPE html><p>frame</p>'
      : `<!DOCTYPE html><title>target ${request.url}</title>
      <p id="target">target</p><iframe src="/frame"></iframe>`);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function openExtensionPage(ses, extension, page = 'page.html') {
  const contents = webContents.create({ session: ses });
  await withTimeout(contents.loadURL(`${extension.url}${page}`), `${extension.name} page`);
  return contents;
}

// Runs `code` (an async function's body) in the extension page; its value
// or its rejection's message.
async function inPage(contents, code) {
  return contents.executeJavaScript(`(async () => { ${code} })().then(
    (value) => ({ value }), (error) => ({ error: error.message }))`);
}

async function tabsAnswer(scripter, bare, target, other) {
  const id = target.id;
  const cases = [
    ['chrome.tabs.get(999999)', { error: 'No such tab' }],
    ['(await chrome.tabs.get(' + id + ')).url', { value: target.getURL() }],
    ['Object.keys(await chrome.tabs.get(' + id + ')).includes("mutedInfo")', { value: false }],
    ['(await chrome.tabs.query({})).map((t) => t.id).includes(' + other.id + ')', { value: false }],
    ['(await chrome.tabs.query({})).map((t) => t.id).includes(' + id + ')', { value: true }],
    ['(await chrome.tabs.query({ title: "target *" })).map((t) => t.id)', { value: [id] }],
    ['(await chrome.tabs.query({ url: "http://127.0.0.1/nothing*" })).length', { value: 0 }],
    ['chrome.tabs.query({ url: "no pattern" })', { error: "Invalid url pattern 'no pattern'" }],
    ['await chrome.tabs.setZoom(' + id + ', 1.2); return chrome.tabs.getZoom(' + id + ')', { value: 1.2 }],
    ['chrome.tabs.setZoomSettings(' + id + ', { scope: "per-origin", mode: "manual" })',
      { error: 'Can only set scope to "per-origin" in "automatic" mode.' }],
    ['await chrome.tabs.setZoomSettings(' + id + ', { scope: "per-tab" }); return chrome.tabs.getZoomSettings(' + id + ')',
      { value: { mode: 'automatic', scope: 'per-tab', defaultZoomFactor: 1 } }],
    ['await chrome.tabs.setZoomSettings(' + id + ', {}); return (await chrome.tabs.getZoomSettings(' + id + ')).scope',
      { value: 'per-origin' }],
    ['chrome.tabs.update(' + id + ', { url: "javascript:void 0", muted: true })',
      { error: 'JavaScript URLs are not allowed in API based extension navigations. Use chrome.scripting.executeScript instead.' }],
    ['chrome.tabs.update(' + id + ', { url: "chrome://quit" })', { error: "I'm sorry. I'm afraid I can't do that." }],
    ['chrome.tabs.update(' + id + ', { url: "chrome-untrusted://x/" })', { error: 'Cannot navigate to a chrome-untrusted:// page.' }],
    ['chrome.tabs.update(' + id + ', { url: "file:///etc/hostname" })', { error: 'Cannot navigate to a file URL without local file access.' }],
    ['chrome.tabs.reload(999999)', { error: 'No such tab' }],
    ['typeof chrome.tabs.executeScript', { value: 'undefined' }],
    ['typeof chrome.tabs.insertCSS', { value: 'undefined' }],
    ['typeof chrome.browserAction', { value: 'undefined' }],
  ];
  for (const [code, expected] of cases) {
    const body = code.includes('return') ? code : `return ${code}`;
    assert.deepStrictEqual(await inPage(scripter, body), expected, code);
  }
  // The refused URL ended the call before muting.
  assert.strictEqual(target.isAudioMuted(), false);

  // Without the tabs permission or host permissions: no URL, no title,
  // and a query by title finds nothing.
  assert.deepStrictEqual(await inPage(bare, `const tab = await chrome.tabs.get(${id});
    return [tab.id, 'url' in tab, 'title' in tab]`), { value: [id, false, false] });
  assert.deepStrictEqual(await inPage(bare, 'return chrome.tabs.query({ title: "target *" })'),
    { value: [] });
  assert.deepStrictEqual(await inPage(bare, 'return typeof chrome.scripting'), { value: 'undefined' });
}

async function scriptingAnswers(scripter, target, server) {
  const id = target.id;
  const cases = [
    [`chrome.scripting.executeScript({ target: { tabId: ${id} },
       func: (...args) => JSON.stringify(args), args: [1, 'a', { b: 2 }] })
       .then((results) => results.map(({ result, frameId }) => [result, frameId]))`,
      { value: [['[1,"a",{"b":2}]', 0]] }],
    [`chrome.scripting.executeScript({ target: { tabId: ${id} }, function: () => document.title })
       .then((results) => results[0].result)`, { value: target.getTitle() }],
    // Injected functions run in the extension's world, with its API; in
    // the main world they see only the page.
    [`chrome.scripting.executeScript({ target: { tabId: ${id} }, func: () => chrome.runtime.id })
       .then((results) => results[0].result === chrome.runtime.id)`, { value: true }],
    [`chrome.scripting.executeScript({ target: { tabId: ${id} }, world: 'MAIN', func: () => typeof chrome })
       .then((results) => results[0].result)`, { value: 'undefined' }],
    // A returned promise is waited for.
    [`chrome.scripting.executeScript({ target: { tabId: ${id} },
       func: async () => { await null; return document.title; } })
       .then((results) => results[0].result)`, { value: target.getTitle() }],
    [`chrome.scripting.executeScript({ target: { tabId: ${id} },
       func: async () => { throw new Error('refused in the page'); } })`,
      { error: 'refused in the page' }],
    [`chrome.scripting.executeScript({ target: { tabId: ${id}, frameIds: [0, 0] }, func: () => 1 })
       .then((results) => results.length)`, { value: 1 }],
    [`chrome.scripting.executeScript({ target: { tabId: ${id} }, files: ['inject.js'] })
       .then((results) => results[0].result)`, { value: `${target.getTitle()} via file` }],
    [`chrome.scripting.executeScript({ target: { tabId: ${id} }, func: () => 1, function: () => 2 })`,
      { error: "Both 'func' and 'function' were specified. Only 'func' should be used." }],
    [`chrome.scripting.executeScript({ target: { tabId: ${id} } })`,
      { error: "Exactly one of 'func' and 'files' must be specified" }],
    [`chrome.scripting.executeScript({ target: { tabId: ${id} }, func: () => 1, files: ['inject.js'] })`,
      { error: "Exactly one of 'func' and 'files' must be specified" }],
    [`chrome.scripting.executeScript({ target: { tabId: ${id} }, files: ['inject.js'], args: [1] })`,
      { error: "'args' may not be used with file injections." }],
    [`chrome.scripting.executeScript({ target: { tabId: 999999 }, func: () => 1 })`,
      { error: 'No tab with id: 999999' }],
    [`chrome.scripting.executeScript({ target: { tabId: ${id}, frameIds: [12345] }, func: () => 1 })`,
      { error: `No frame with id 12345 in tab with id ${id}` }],
    [`chrome.scripting.executeScript({ target: { tabId: ${id}, allFrames: true, frameIds: [0] }, func: () => 1 })`,
      { error: "Cannot specify 'allFrames' if either 'frameIds' or 'documentIds' is specified." }],
    [`chrome.scripting.executeScript({ target: { tabId: ${id}, frameIds: [0], documentIds: ['x'] }, func: () => 1 })`,
      { error: "Cannot specify both 'frameIds' and 'documentIds'." }],
    [`chrome.scripting.executeScript({ target: { tabId: ${id}, documentIds: ['x'] }, func: () => 1 })`,
      { error: 'Invalid document id x' }],
    [`chrome.scripting.executeScript({ target: { tabId: ${id} }, files: ['a.js', '/a.js'] })`,
      { error: "Duplicate file specified: '/a.js'." }],
    [`chrome.scripting.insertCSS({ target: { tabId: 999999 }, files: [] })`,
      { error: 'At least one file must be specified.' }],
    [`chrome.scripting.removeCSS({ target: { tabId: 999999 }, files: [] })`,
      { error: 'No tab with id: 999999' }],
    [`chrome.scripting.insertCSS({ target: { tabId: ${id} }, css: 'p {}', files: ['inject.css'] })`,
      { error: "Exactly one of 'css' and 'files' must be specified." }],
  ];
  for (const [code, expected] of cases) {
    assert.deepStrictEqual(await inPage(scripter, `return ${code}`), expected, code);
  }

  // All frames: the top frame first; a frame whose script throws is left
  // out when there are others, and is the answer when it is the only one.
  const frames = await inPage(scripter, `return chrome.scripting.executeScript({
    target: { tabId: ${id}, allFrames: true }, func: () => location.pathname })`);
  assert.deepStrictEqual(frames.value.map(({ result }) => result), ['/target', '/frame']);
  assert.strictEqual(frames.value[0].frameId, 0);
  const child = frames.value[1];
  assert.ok(child.frameId > 0 && child.documentId.length === 32, JSON.stringify(child));
  assert.deepStrictEqual(await inPage(scripter, `return chrome.scripting.executeScript({
    target: { tabId: ${id}, documentIds: [${JSON.stringify(child.documentId)}] },
    func: () => location.pathname }).then((results) => results.map((r) => [r.result, r.frameId]))`),
  { value: [['/frame', child.frameId]] });
  assert.deepStrictEqual(await inPage(scripter, `return chrome.scripting.executeScript({
    target: { tabId: ${id}, allFrames: true },
    func: () => { if (location.pathname === '/frame') throw new Error('no'); return 'top'; } })
    .then((results) => results.map((r) => r.result))`), { value: ['top'] });
  const single = await inPage(scripter, `return chrome.scripting.executeScript({
    target: { tabId: ${id}, frameIds: [${child.frameId}] }, func: () => { throw new Error('no'); } })`);
  // The answer says what the script threw.
  assert.deepStrictEqual(single, { error: 'Uncaught Error: no' });
  assert.deepStrictEqual(await inPage(scripter, `return chrome.scripting.executeScript({
    target: { tabId: ${id} }, func: () => { null.boom(); } })`),
  { error: "Uncaught TypeError: Cannot read properties of null (reading 'boom')" });

  const color = () => target.executeJavaScript(
    "getComputedStyle(document.getElementById('target')).color");
  for (const source of [{ files: ['inject.css'] }, { css: '#target { color: rgb(1, 2, 3); }' }]) {
    const injection = JSON.stringify({ target: { tabId: id }, ...source });
    assert.deepStrictEqual(await inPage(scripter, `return chrome.scripting.insertCSS(${injection})`),
      { value: undefined });
    assert.strictEqual(await color(), 'rgb(1, 2, 3)');
    assert.deepStrictEqual(await inPage(scripter, `return chrome.scripting.removeCSS(${injection})`),
      { value: undefined });
    assert.strictEqual(await color(), 'rgb(0, 0, 0)');
  }

  // Registered content scripts.
  const register = (scripts) => inPage(scripter,
    `return chrome.scripting.registerContentScripts(${JSON.stringify(scripts)})`);
  const base = `http://127.0.0.1:${server.address().port}/*`;
  const registrations = [
    [[{ id: 'a', matches: [base], js: ['dynamic.js'] }, { id: 'a', matches: [base] }],
      { error: "Duplicate script ID 'a'" }],
    [[{ id: '_a', matches: [base] }], { error: "Script's ID '_a' must not start with '_'" }],
    [[{ id: '', matches: [base] }], { error: "Script's ID must not be empty" }],
    [[{ id: 'b' }], { error: "Script with ID 'b' must specify 'matches'" }],
    [[{ id: 'dyn', matches: [base], js: ['dynamic.js'], runAt: 'document_end' }], { value: undefined }],
    [[{ id: 'dyn', matches: [base] }], { error: "Duplicate script ID 'dyn'" }],
  ];
  for (const [scripts, expected] of registrations) {
    assert.deepStrictEqual(await register(scripts), expected, JSON.stringify(scripts));
  }
  assert.deepStrictEqual(await inPage(scripter, 'return chrome.scripting.getRegisteredContentScripts()'), {
    value: [{ id: 'dyn', matches: [base], js: ['dynamic.js'], allFrames: false,
      matchOriginAsFallback: false, runAt: 'document_end', world: 'ISOLATED',
      persistAcrossSessions: true }],
  });
  assert.deepStrictEqual(await inPage(scripter,
    "return chrome.scripting.updateContentScripts([{ id: 'dyn', world: 'MAIN', runAt: 'document_idle' }])" +
    '.then(() => chrome.scripting.getRegisteredContentScripts({ ids: ["dyn"] }))' +
    '.then((scripts) => [scripts[0].world, scripts[0].runAt])'),
  { value: ['ISOLATED', 'document_idle'] });
  assert.deepStrictEqual(await inPage(scripter,
    "return chrome.scripting.updateContentScripts([{ id: 'nope' }])"),
  { error: "Script with ID 'nope' does not exist or is not fully registered" });
  // The registered script runs on the next matching document.
  await withTimeout(target.loadURL(target.getURL()), 'reload');
  await waitFor(async () => (await target.executeJavaScript(
    'document.documentElement.dataset.dynamic')) === 'ran', 'the registered script');
  assert.deepStrictEqual(await inPage(scripter,
    "return chrome.scripting.unregisterContentScripts({ ids: ['zz'] })"),
  { error: "Nonexistent script ID 'zz'" });
  assert.deepStrictEqual(await inPage(scripter,
    'return chrome.scripting.unregisterContentScripts({ ids: [] })' +
    '.then(() => chrome.scripting.getRegisteredContentScripts())'), { value: [] });
}

async function actionAndRuntimeAnswer(scripter) {
  const cases = [
    ['chrome.action.isEnabled()', { value: false }],
    ['chrome.action.getTitle({})', { value: '' }],
    ['chrome.action.getBadgeBackgroundColor({})', { value: [] }],
    ['chrome.action.getUserSettings()', { value: {} }],
    ['chrome.action.setTitle({ title: "t" })', { value: undefined }],
    ['chrome.runtime.restart()', { error: 'Restart is not supported in Kestrune' }],
    ['(await chrome.management.getSelf()).name', { value: 'Scripter' }],
    // Listing the others needs the management permission.
    ['typeof chrome.management.getAll', { value: 'undefined' }],
  ];
  if (process.arch === 'x64') {
    cases.push(['chrome.runtime.getPlatformInfo()',
      { value: { os: 'linux', arch: 'x86-64', nacl_arch: 'x86-64' } }]);
  }
  for (const [code, expected] of cases) {
    assert.deepStrictEqual(await inPage(scripter, `return ${code}`), expected, code);
  }
}

async function oldExtensionsExecuteThroughTabs(ses, target) {
  const old = await withTimeout(ses.loadExtension(path.join(__dirname, 'plain-v2')), 'load v2');
  const page = await openExtensionPage(ses, old);
  try {
    assert.deepStrictEqual(await inPage(page,
      `return chrome.tabs.executeScript(${target.id}, { code: 'document.title' })`),
    { value: [target.getTitle()] });
    assert.deepStrictEqual(await inPage(page,
      `return chrome.tabs.executeScript(${target.id}, { code: '1', file: 'x.js' })`),
    { error: 'Code and file should not be specified at the same time in the second argument.' });
    assert.deepStrictEqual(await inPage(page, `return chrome.tabs.executeScript(${target.id}, {})`),
      { error: 'No source code or file specified.' });
    assert.deepStrictEqual(await inPage(page, 'return typeof chrome.scripting'), { value: 'undefined' });
    // management: every extension of the session, none of which can be
    // turned off.
    const all = await inPage(page, 'return chrome.management.getAll()');
    assert.deepStrictEqual(all.value.map((info) => info.name).sort(), ['Bare', 'Old', 'Scripter']);
    const self = all.value.find((info) => info.id === old.id);
    assert.deepStrictEqual([self.enabled, self.mayDisable, self.installType, self.icons], [
      true, false, 'development', [{ size: 32, url: `chrome://extension-icon/${old.id}/32/0` }]]);
    assert.deepStrictEqual(await inPage(page, 'return chrome.management.get("unknown")'),
      { error: 'Failed to find extension with id unknown.' });
    assert.deepStrictEqual(await inPage(page, `return chrome.management.setEnabled(${JSON.stringify(old.id)}, false)`),
      { error: `Extension ${old.id} cannot be modified by user.` });
    // Without a tab id the call is malformed: the page's renderer ends.
    const gone = nextEvent(page, 'render-process-gone');
    inPage(page, "return chrome.tabs.executeScript({ code: 'document.title = \"changed\"' })")
      .catch(() => {});
    await withTimeout(gone, 'the renderer ending');
    assert.notStrictEqual(target.getTitle(), 'changed');
  } finally {
    page.destroy();
    ses.removeExtension(old.id);
  }
}

async function forgedCallsEndTheirRenderer(scripter, extension, server) {
  // Web pages with node integration stand for compromised renderers: one
  // claims to be the extension's page, one to run its content scripts.
  for (const fromContentScript of [false, true]) {
    const victim = webContents.create({ nodeIntegration: true, contextIsolation: false, sandbox: false });
    try {
      await withTimeout(victim.loadURL(`http://127.0.0.1:${server.address().port}/victim`), 'victim');
      assert.strictEqual(await victim.executeJavaScript('typeof chrome'), 'undefined');
      const gone = nextEvent(victim, 'render-process-gone');
      victim.executeJavaScript(`require(${JSON.stringify(rendererForgeryPath)})
        .forgeExtensionCall(${JSON.stringify(extension.id)}, ${fromContentScript},
          'tabs.update', JSON.stringify([${victim.id}, { url: 'about:blank#forged' }])); 1`)
        .catch(() => {});
      await withTimeout(gone, 'the forging renderer ending');
      assert.strictEqual(victim.getURL().includes('forged'), false);
    } finally {
      victim.destroy();
    }
  }
  // An extension page framed by a web page shares that page's renderer:
  // it gets no extension API.
  const framing = webContents.create({ session: session.defaultSession });
  try {
    await withTimeout(framing.loadURL(
      `http://127.0.0.1:${server.address().port}/framing?${encodeURIComponent(extension.url)}`), 'framing page');
    let framed;
    await waitFor(() => (framed = framing.mainFrame.frames.find(
      (frame) => frame.url.startsWith(extension.url))) !== undefined, 'the framed page');
    assert.strictEqual(await framed.executeJavaScript(
      "typeof chrome === 'undefined' ? 'none' : typeof chrome.tabs"), 'none');
  } finally {
    framing.destroy();
  }

  // The extension itself goes on.
  assert.deepStrictEqual(await inPage(scripter, 'return chrome.runtime.id'), { value: extension.id });
}

runWhenReady(async () => {
  const server = await startServer();
  const ses = session.defaultSession;
  const extension = await withTimeout(ses.loadExtension(path.join(__dirname, 'scripter')), 'load');
  const bareExtension = await withTimeout(ses.loadExtension(path.join(__dirname, 'bare')), 'load bare');
  const scripter = await openExtensionPage(ses, extension);
  const bare = await openExtensionPage(ses, bareExtension);
  const target = webContents.create({ session: ses });
  const other = webContents.create({ session: session.fromPartition('persist:elsewhere') });
  try {
    await withTimeout(target.loadURL(`http://127.0.0.1:${server.address().port}/target`), 'target');
    await tabsAnswer(scripter, bare, target, other);
    await scriptingAnswers(scripter, target, server);
    await actionAndRuntimeAnswer(scripter);
    await oldExtensionsExecuteThroughTabs(ses, target);
    await forgedCallsEndTheirRenderer(scripter, extension, server);
    // A relative URL navigates the tab to the extension's own page.
    assert.deepStrictEqual(await inPage(scripter,
      `return chrome.tabs.update(${target.id}, { url: 'page2.html' }).then((tab) => tab.id)`),
    { value: target.id });
    await waitFor(() => target.getURL() === `${extension.url}page2.html`, 'the update navigation');
    await inPage(scripter, `return chrome.tabs.update(${target.id}, { url: 'about:blank' })`);
    await waitFor(() => target.getURL() === 'about:blank', 'the blank page');

    // runtime.reload loads the extension again from its directory.
    const events = [];
    const onLoaded = (event, loaded) => events.push(['loaded', loaded.id]);
    const onUnloaded = (event, unloaded) => events.push(['unloaded', unloaded.id]);
    ses.on('extension-loaded', onLoaded);
    ses.on('extension-unloaded', onUnloaded);
    inPage(scripter, 'chrome.runtime.reload(); return 1').catch(() => {});
    await waitFor(() => events.length === 2, 'the reload');
    ses.off('extension-loaded', onLoaded);
    ses.off('extension-unloaded', onUnloaded);
    assert.deepStrictEqual(events, [['unloaded', extension.id], ['loaded', extension.id]]);
  } finally {
    for (const contents of [scripter, bare, target, other]) contents.destroy();
    server.close();
  }
});
