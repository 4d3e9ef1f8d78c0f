'use strict';

// Windows that a page opens on its own origin run in the opener's renderer
// and script each other directly: documents, globals and functions both
// ways, from the moment window.open answers. Windows of another site, of
// another origin, without an opener, or with other preferences than the
// opener's are kept apart. The shared renderer outlives either page.
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { withTimeout, runWhenReady, waitFor, nextEvent } = require('../support/gui');

const pages = {
  '/opener': `<!doctype html><title>opener title</title><p id="o">opener body</p><script>
    window.secret = 41;
    function bump(n) { return (window.secret += n); }
  </script>`,
  '/child': `<!doctype html><title>child title</title><p id="c">child body</p><script>
    window.childValue = 'from the child';
    function childFn(x) { return 'child got ' + x + ' under ' + opener.document.title; }
    if (window.opener) window.opener.postMessage('child up', '*');
  </script>`,
};

runWhenReady(async () => {
  const makeServer = async () => {
    const server = http.createServer((req, res) => {
      res.setHeader('content-type', 'text/html');
      res.end(pages[req.url] || '<!doctype html><p>other</p>');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return server;
  };
  const server = await makeServer();
  const otherPort = await makeServer();
  const base = `http://127.0.0.1:${server.address().port}`;
  // The same site on another port: another origin.
  const sameSiteOtherOrigin = `http://127.0.0.1:${otherPort.address().port}`;
  // Another site altogether.
  const otherSite = `http://localhost:${server.address().port}`;

  const preloadDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrune-shared-'));
  const preload = path.join(preloadDir, 'preload.js');
  fs.writeFileSync(preload, '');

  const makeOpener = async (handlerOptions = {}) => {
    const win = new BrowserWindow({ show: false });
    await withTimeout(win.loadURL(base + '/opener'), 'the opener');
    win.webContents.setWindowOpenHandler(() => ({
      action: 'allow', ...handlerOptions,
      overrideBrowserWindowOptions: { show: false, ...(handlerOptions.overrideBrowserWindowOptions || {}) },
    }));
    return win;
  };
  const loaded = (contents) => withTimeout(new Promise((resolve) => {
    if (!contents.isLoading() && contents.getURL() !== '' && contents.getURL() !== 'about:blank') resolve();
    else contents.once('did-finish-load', resolve);
  }), 'the opened page to load');

  // --- One site: one renderer, each window reaching into the other. ---
  const opener = await makeOpener();
  const page = opener.webContents;
  const created = nextEvent(page, 'did-create-window');
  const seen = await withTimeout(page.executeJavaScript(`new Promise((resolve) => {
    const w = window.open('/child', 'kid');
    window.w = w;
    // At once: the new window's (still empty) document is this page's to reach.
    const early = { type: typeof w.document, body: w.document.body !== undefined, opener: w.opener === window };
    w.expando = 'set before its page came';
    w.addEventListener('load', () => resolve({
      early,
      text: w.document.getElementById('c').textContent,
      title: w.document.title,
      global: w.childValue,
      call: w.childFn('hi'),
      href: w.location.href,
      expando: w.expando,
      sameOpener: w.opener === window,
      name: w.name,
    }));
  })`), 'the opened page, reached from its opener');
  assert.deepStrictEqual(seen, {
    early: { type: 'object', body: true, opener: true },
    text: 'child body',
    title: 'child title',
    global: 'from the child',
    call: 'child got hi under opener title',
    href: base + '/child',
    expando: 'set before its page came',
    sameOpener: true,
    name: 'kid',
  });
  const [childWindow] = await created;
  const child = childWindow.webContents;
  await loaded(child);
  assert.strictEqual(child.getOSProcessId(), page.getOSProcessId(), 'the opened window runs in its opener\'s renderer');
  assert.strictEqual(child.getProcessId(), page.getProcessId());

  // The other way: the opened page reads and changes its opener's document
  // and calls its functions.
  assert.deepStrictEqual(await child.executeJavaScript(`(() => {
    const span = opener.document.createElement('span');
    span.id = 'fromChild';
    opener.document.body.appendChild(span);
    return { title: opener.document.title, text: opener.document.getElementById('o').textContent,
             bumped: opener.bump(1), secret: opener.secret };
  })()`), { title: 'opener title', text: 'opener body', bumped: 42, secret: 42 });
  assert.strictEqual(await page.executeJavaScript("document.getElementById('fromChild') !== null"), true);
  // Each side's changes are the other's at once.
  assert.strictEqual(await page.executeJavaScript(
    "w.document.body.appendChild(document.createElement('i')).id = 'fromOpener'; w.document.querySelectorAll('#fromOpener').length"), 1);
  assert.strictEqual(await child.executeJavaScript("document.getElementById('fromOpener') !== null"), true);

  // The opened window closes through its opener's handle; the opener and
  // the renderer they shared go on.
  const closed = nextEvent(childWindow, 'closed');
  await page.executeJavaScript('w.close()');
  await withTimeout(closed, 'the opened window to close');
  await waitFor(() => page.executeJavaScript('w.closed'), 'the handle to read closed');
  assert.strictEqual(await page.executeJavaScript('document.title + " " + bump(0)'), 'opener title 42');

  // A blank window is of its opener's origin: the opener writes its
  // document and the window's own script sees it.
  const blankCreated = nextEvent(page, 'did-create-window');
  assert.deepStrictEqual(await page.executeJavaScript(
    '(() => { window.b = window.open(); return { origin: b.origin, same: b.opener === window }; })()'),
  { origin: base, same: true });
  const [blankWindow] = await withTimeout(blankCreated, 'the blank window');
  await waitFor(() => !blankWindow.webContents.isLoading(), 'the blank window\'s document');
  assert.strictEqual(blankWindow.webContents.getOSProcessId(), page.getOSProcessId());
  await page.executeJavaScript("b.document.write('<p id=\"w\">written by the opener</p>'); b.document.close(); 0");
  assert.strictEqual(await blankWindow.webContents.executeJavaScript(
    "document.getElementById('w').textContent + ' for ' + opener.document.title"), 'written by the opener for opener title');
  blankWindow.destroy();

  // --- Kept apart: each case gets a renderer of its own and a handle
  // that does not reach the other document. ---
  const apartCases = [
    ['another site', otherSite + '/child', {}],
    ['another origin of the same site', sameSiteOtherOrigin + '/child', {}],
    ['other sandboxing', '/child', { webPreferences: { sandbox: false } }],
    ['no context isolation', '/child', { webPreferences: { contextIsolation: false } }],
    ['a preload', '/child', { webPreferences: { preload } }],
    ['Node integration', '/child', { webPreferences: { nodeIntegration: true, contextIsolation: false } }],
  ];
  for (const [what, url, override] of apartCases) {
    const win = await makeOpener({ overrideBrowserWindowOptions: override });
    const made = nextEvent(win.webContents, 'did-create-window');
    const result = await withTimeout(win.webContents.executeJavaScript(`new Promise((resolve) => {
      window.addEventListener('message', () => {
        let access;
        try { access = typeof w.document.body; } catch (e) { access = e.name; }
        let href;
        try { href = w.location.href; } catch (e) { href = e.name; }
        resolve({ access, href, closed: w.closed });
      }, { once: true });
      window.w = window.open(${JSON.stringify(url)});
    })`), `the opened window (${what}) to say it is up`);
    assert.deepStrictEqual(result, { access: "SecurityError", href: "SecurityError", closed: false }, `${what}: ${JSON.stringify(result)}`);
    const [other] = await made;
    await loaded(other.webContents);
    assert.notStrictEqual(other.webContents.getOSProcessId(), win.webContents.getOSProcessId(),
      `${what}: a renderer of its own`);
    // Its own document does not reach the opener's either.
    assert.strictEqual(await other.webContents.executeJavaScript(
      '(() => { try { return typeof opener.document.title; } catch (e) { return e.name; } })()'), 'SecurityError', what);
    other.destroy();
    win.destroy();
  }

  // Without an opener there is nothing to share.
  {
    const win = await makeOpener();
    const made = nextEvent(win.webContents, 'did-create-window');
    assert.strictEqual(await win.webContents.executeJavaScript("window.open('/child', '', 'noopener')"), null);
    const [other] = await withTimeout(made, 'the window opened without an opener');
    await loaded(other.webContents);
    assert.notStrictEqual(other.webContents.getOSProcessId(), win.webContents.getOSProcessId());
    other.destroy();
    win.destroy();
  }

  // --- The opener goes first: the opened page, in the renderer they
  // shared, goes on working. ---
  {
    const win = await makeOpener({ outlivesOpener: true });
    const made = nextEvent(win.webContents, 'did-create-window');
    await win.webContents.executeJavaScript("void (window.w = window.open('/child'))");
    const [kept] = await withTimeout(made, 'the window that stays');
    await loaded(kept.webContents);
    const pid = kept.webContents.getOSProcessId();
    assert.strictEqual(pid, win.webContents.getOSProcessId());
    let gone = false;
    kept.webContents.once('render-process-gone', () => { gone = true; });
    const openerClosed = nextEvent(win, 'closed');
    win.close();
    await withTimeout(openerClosed, 'the opener to close');
    await waitFor(() => kept.webContents.executeJavaScript('window.opener === null || window.opener.closed'),
      'the opener to read closed');
    assert.strictEqual(await kept.webContents.executeJavaScript(
      "document.body.appendChild(document.createElement('b')).textContent = 'still here'; document.querySelector('b').textContent + ' ' + childFn.length"),
    'still here 1');
    assert.strictEqual(kept.webContents.getOSProcessId(), pid);
    assert.strictEqual(gone, false, 'the shared renderer did not go with the opener');
    kept.destroy();
  }

  server.close();
  otherPort.close();
  fs.rmSync(preloadDir, { recursive: true, force: true });
});
