'use strict';

// A UI served wholly by protocol.handle from a privileged standard scheme:
// documents, scripts, images, a streamed large body, a redirect chain and
// failing answers, as the page's fetch and loads see them.
const assert = require('node:assert');
const { protocol, BrowserWindow, session } = require('kestrune');
const { runWhenReady } = require('../support/gui');

protocol.registerSchemesAsPrivileged([
  { scheme: 'app', privileges: { standard: true, secure: true, supportFetchAPI: true, corsEnabled: true } }
]);

// 1x1 red PNG.
const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC', 'base64');
const bigSize = 3 * 1024 * 1024;

const pages = {
  '/index.html': ['text/html', '<!doctype html><title>app</title><img id="dot" src="img/dot.png"><script src="js/app.js"></script>'],
  '/js/app.js': ['text/javascript', 'window.fromScript = "script ran in " + location.origin;'],
  '/data.json': ['application/json', '{"items":[1,2,3]}']
};

const seen = [];
let releaseSlow;
const slowGate = new Promise((resolve) => { releaseSlow = resolve; });
let endlessCancelled = false;
function handler (req) {
  const url = new URL(req.url);
  seen.push(`${req.method} ${url.pathname}`);
  if (pages[url.pathname]) {
    const [type, body] = pages[url.pathname];
    return new Response(body, { headers: { 'content-type': type } });
  }
  if (url.pathname === '/img/dot.png') return new Response(png, { headers: { 'content-type': 'image/png' } });
  if (url.pathname === '/echo') {
    return req.text().then((text) => new Response(`${req.method}:${text}:${req.headers.get('x-test')}`));
  }
  if (url.pathname === '/big') {
    let sent = 0;
    const chunk = new Uint8Array(64 * 1024).fill(97);
    // Pulled chunk by chunk: the body is never held whole.
    return new Response(new ReadableStream({
      pull (controller) {
        if (sent >= bigSize) { controller.close(); return; }
        controller.enqueue(chunk);
        sent += chunk.length;
      }
    }));
  }
  if (url.pathname === '/slow') {
    // The rest of the body waits for the test: the page must see the start.
    return new Response(new ReadableStream({
      async start (controller) {
        controller.enqueue(new TextEncoder().encode('first'));
        await slowGate;
        controller.enqueue(new TextEncoder().encode('second'));
        controller.close();
      }
    }));
  }
  if (url.pathname === '/endless') {
    return new Response(new ReadableStream({
      pull (controller) { controller.enqueue(new Uint8Array(1024)); },
      cancel () { endlessCancelled = true; }
    }));
  }
  if (url.pathname === '/hop1') return new Response(null, { status: 302, headers: { location: '/hop2' } });
  if (url.pathname === '/hop2') return new Response(null, { status: 307, headers: { location: 'app://ui/data.json' } });
  if (url.pathname === '/error') return Response.error();
  if (url.pathname === '/invalid') return { status: 'nope' };
  if (url.pathname === '/throws') throw new Error('handler broke');
  return new Response('not here', { status: 404 });
}

runWhenReady(async () => {
  assert.throws(() => protocol.registerSchemesAsPrivileged([{ scheme: 'late' }]),
    { message: 'protocol.registerSchemesAsPrivileged should be called before app is ready' });
  assert.deepStrictEqual(protocol.getStandardSchemes(), ['app']);
  assert.strictEqual(protocol.isProtocolHandled('app'), false);
  protocol.handle('app', handler);
  assert.strictEqual(protocol.isProtocolHandled('app'), true);
  assert.throws(() => protocol.handle('app', handler), { message: 'Failed to register protocol: app' });
  assert.throws(() => protocol.unhandle('never'), { message: 'Failed to unhandle protocol: never' });

  const win = new BrowserWindow({ show: false });
  await win.loadURL('app://ui/index.html');
  const run = (code) => win.webContents.mainFrame.executeJavaScript(
    `(async () => { ${code} })().then((v) => v, (e) => 'rejected ' + e.name + ': ' + e.message)`);

  // [script, result]
  const rows = [
    ['return location.href + "|" + location.origin + "|" + window.isSecureContext', 'app://ui/index.html|app://ui|true'],
    ['return window.fromScript', 'script ran in app://ui'],
    ['const img = document.getElementById("dot"); if (!img.complete) await new Promise((r) => { img.onload = r; img.onerror = r; }); return img.naturalWidth + "x" + img.naturalHeight', '1x1'],
    ['const r = await fetch("data.json"); return r.status + "|" + r.headers.get("content-type") + "|" + (await r.json()).items.join()', '200|application/json|1,2,3'],
    ['const r = await fetch("/echo", { method: "POST", body: "hello", headers: { "x-test": "yes" } }); return await r.text()', 'POST:hello:yes'],
    ['const r = await fetch("big"); const b = await r.arrayBuffer(); const u = new Uint8Array(b); return b.byteLength + "|" + u[0] + "|" + u[u.length - 1]', `${bigSize}|97|97`],
    ['const r = await fetch("hop1"); return r.status + "|" + r.url + "|" + r.redirected + "|" + (await r.text())', '200|app://ui/data.json|true|{"items":[1,2,3]}'],
    ['const r = await fetch("missing"); return r.status + "|" + r.ok + "|" + (await r.text())', '404|false|not here'],
    ['await fetch("error")', 'rejected TypeError: Failed to fetch'],
    ['await fetch("invalid")', 'rejected TypeError: Failed to fetch'],
    ['await fetch("throws")', 'rejected TypeError: Failed to fetch']
  ];
  for (const [script, expected] of rows) {
    const got = await run(script);
    assert.strictEqual(got, expected, `${script} gave ${got}`);
  }
  // A body still being written streams to the page, and a page that stops
  // reading cancels the handler's stream.
  const reading = run(`const r = await fetch("slow"); const rd = r.body.getReader(); const d = new TextDecoder();
    window.gotFirst = d.decode((await rd.read()).value); let rest = "";
    for (;;) { const x = await rd.read(); if (x.done) break; rest += d.decode(x.value); }
    return window.gotFirst + "|" + rest`);
  const waitFor = async (what, check) => {
    for (let i = 0; i < 400; i++) {
      if (await check()) return;
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
    assert.fail(`timed out waiting for ${what}`);
  };
  await waitFor('the start of the slow body', async () =>
    await win.webContents.mainFrame.executeJavaScript('window.gotFirst || ""') === 'first');
  releaseSlow();
  assert.strictEqual(await reading, 'first|second');
  assert.strictEqual(await run('const r = await fetch("endless"); const rd = r.body.getReader(); await rd.read(); await rd.cancel(); return "cancelled"'), 'cancelled');
  await waitFor("the handler's stream to be cancelled", () => endlessCancelled);

  assert.ok(seen.includes('GET /index.html') && seen.includes('GET /js/app.js') && seen.includes('GET /img/dot.png'), seen.join());

  // Another session has handlers of its own: the page of its window is
  // served by them, not by the default session's.
  const other = session.fromPartition('other');
  assert.strictEqual(other.protocol.isProtocolRegistered('app'), false);
  other.protocol.handle('app', () => new Response('<title>other</title>', { headers: { 'content-type': 'text/html' } }));
  const win2 = new BrowserWindow({ show: false, webPreferences: { session: other } });
  await win2.loadURL('app://ui/index.html');
  assert.strictEqual(await win2.webContents.mainFrame.executeJavaScript('document.title'), 'other');
  win2.destroy();

  // A new handler serves the loads that start after it.
  protocol.unhandle('app');
  assert.strictEqual(protocol.isProtocolHandled('app'), false);
  protocol.handle('app', () => new Response('<title>second</title>', { headers: { 'content-type': 'text/html' } }));
  await win.loadURL('app://ui/index.html');
  assert.strictEqual(await win.webContents.mainFrame.executeJavaScript('document.title'), 'second');
  win.destroy();
});
