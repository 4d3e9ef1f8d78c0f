'use strict';

// Downloads of a session against a loopback server: every way one starts,
// what the item tells and how it ends, pausing and resuming with ranges
// (also after the server restarted), cancelling, a server that drops the
// connection, and files that never carry their final name before they are
// whole.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { session, BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout, waitFor, nextEvent } = require('../support/gui');
const { DownloadServer, patternBytes } = require('../support/download-server');

const dir = fs.mkdtempSync(path.join(process.env.KESTRUNE_TEST_TMP, 'downloads-'));
let counter = 0;
const target = (name) => path.join(dir, `${counter++}-${name}`);

// The first "done" of each item, listened for from its start: a short
// download may end before the test holds the item.
const ends = new WeakMap();

// The next download of `ses`, saved to `savePath` (no dialog).
function nextDownload(ses, savePath) {
  return new Promise((resolve) => ses.once('will-download', (event, item, contents) => {
    item.setSavePath(savePath);
    ends.set(item, nextEvent(item, 'done'));
    resolve({ item, contents });
  }));
}

const done = (item) => withTimeout(ends.get(item) || nextEvent(item, 'done'),
  `the download of ${item.getURL()} to end`).then(([, state]) => state);

// "updated" until `predicate` holds.
function updatedUntil(item, predicate, what) {
  return withTimeout(new Promise((resolve) => {
    const listener = (event, state) => {
      if (predicate(state)) { item.removeListener('updated', listener); resolve(state); }
    };
    item.on('updated', listener);
  }), what);
}

async function checkDownloadURL(server, ses) {
  const body = patternBytes(300 * 1024);
  const url = server.add('/report.bin', {
    body, type: 'application/x-report', etag: '"v1"',
    lastModified: 'Tue, 01 Dec 2026 10:00:00 GMT',
    disposition: "attachment; filename=\"plain.bin\"; filename*=UTF-8''r%C3%A9sum%C3%A9%20%E2%82%AC.bin",
  });
  server.add('/moved', { redirect: '/report.bin' });
  const savePath = target('report.bin');
  const started = Date.now() / 1000;
  const next = nextDownload(ses, savePath);
  // Headers go out in the order of their names, whatever the object's.
  ses.downloadURL(`${server.base}/moved`, { headers: { 'X-B': 'two', 'X-A': 'one' } });
  const { item, contents } = await withTimeout(next, 'will-download');
  assert.strictEqual(contents, null);
  assert.strictEqual(await done(item), 'completed');
  assert.ok(fs.readFileSync(savePath).equals(body), 'the file holds the body');
  assert.ok(!fs.existsSync(`${savePath}.crdownload`));
  const request = server.requests.find((r) => r.path === '/moved');
  const names = request.headers.filter((h, i) => i % 2 === 0);
  assert.ok(names.indexOf('X-A') >= 0 && names.indexOf('X-A') < names.indexOf('X-B'),
    `headers in name order: ${names}`);
  assert.deepStrictEqual(item.getURLChain(), [`${server.base}/moved`, url]);
  assert.strictEqual(item.getURL(), url);
  assert.strictEqual(item.getFilename(), 'résumé €.bin');
  assert.strictEqual(item.getMimeType(), 'application/x-report');
  assert.strictEqual(item.getTotalBytes(), body.length);
  assert.strictEqual(item.getReceivedBytes(), body.length);
  assert.strictEqual(item.getETag(), '"v1"');
  assert.strictEqual(item.getLastModifiedTime(), 'Tue, 01 Dec 2026 10:00:00 GMT');
  assert.ok(Math.abs(item.getStartTime() - started) < 30, `start time ${item.getStartTime()}`);
  assert.strictEqual(item.getState(), 'completed');
  assert.strictEqual(item.isDone(), true);
  assert.strictEqual(item.getSavePath(), savePath);
  assert.strictEqual(item.savePath, savePath);
  assert.match(item.getContentDisposition(), /^attachment/);

  // The save dialog's options: defaults, replaced as a whole, refused
  // when not an object.
  const fresh = item.getSaveDialogOptions();
  assert.deepStrictEqual(
    [fresh.showsTagField, fresh.securityScopedBookmarks, fresh.title, fresh.filters, 'properties' in fresh],
    [true, false, '', [], false]);
  item.setSaveDialogOptions({ title: 'T', filters: [{ name: 'Bin', extensions: ['bin'] }] });
  assert.deepStrictEqual(item.getSaveDialogOptions().filters, [{ name: 'Bin', extensions: ['bin'] }]);
  assert.throws(() => item.setSaveDialogOptions('nope'), TypeError);
  assert.strictEqual(item.getSaveDialogOptions().title, 'T');
  item.setSaveDialogOptions({});
  assert.strictEqual(item.getSaveDialogOptions().title, '');
  assert.throws(() => item.setSavePath(5), TypeError);
  assert.throws(() => item.getState.call({}), /Illegal invocation/);

  // Options of the wrong kind.
  assert.throws(() => ses.downloadURL(url, { headers: 5 }),
    { name: 'TypeError', message: 'Invalid value for headers - must be an object' });
  assert.throws(() => ses.downloadURL(url, { headers: { a: 1 } }),
    { name: 'TypeError', message: 'Invalid value for headers - must be an object' });
}

// A page's downloads: webContents.downloadURL, and navigations answered
// with an attachment or a type the page cannot show (the page stays).
async function checkPageDownloads(server, ses) {
  const win = new BrowserWindow({ show: false, webPreferences: { session: ses } });
  server.add('/page.html', { body: Buffer.from('<!doctype html><title>stay</title><p>here'),
    type: 'text/html' });
  await withTimeout(win.loadURL(`${server.base}/page.html`), 'the page');

  const cases = [
    ['downloadURL', '/by-call.txt', { type: 'text/plain' },
      (url) => win.webContents.downloadURL(url)],
    ['attachment', '/attached.txt', { type: 'text/plain', disposition: 'attachment' },
      (url) => win.webContents.mainFrame.executeJavaScript(`location.href = ${JSON.stringify(url)}`)],
    ['unknown type', '/archive.zip', { type: 'application/zip' },
      (url) => win.loadURL(url).catch(() => {})],
  ];
  for (const [what, route, options, start] of cases) {
    const body = patternBytes(20000, route.length);
    const url = server.add(route, { body, ...options });
    const savePath = target(path.basename(route));
    const next = nextDownload(ses, savePath);
    start(url);
    const { item, contents } = await withTimeout(next, `will-download for ${what}`);
    assert.strictEqual(contents, win.webContents, what);
    assert.strictEqual(await done(item), 'completed', what);
    assert.ok(fs.readFileSync(savePath).equals(body), `${what}: the file holds the body`);
    assert.strictEqual(item.getURL(), url, what);
  }
  // Links with a download attribute: the web's files, data: and blob: URLs
  // of the page, named by the attribute.
  const click = (href, name) => win.webContents.mainFrame.executeJavaScript(`{
    const a = document.createElement('a');
    a.href = ${href}; a.setAttribute('download', ${JSON.stringify(name)});
    document.body.appendChild(a); a.click(); a.href; }`);
  const links = [
    ['http link', (u) => click(JSON.stringify(u), 'named.txt'), server.add('/linked.bin',
      { body: Buffer.from('linked bytes') }), 'named.txt', Buffer.from('linked bytes')],
    ['data link', (u) => click(JSON.stringify(u), 'data.txt'), 'data:text/plain,made%20here',
      'data.txt', Buffer.from('made here')],
    ['blob link', () => click("URL.createObjectURL(new Blob(['blob ', 'bytes'], { type: 'text/csv' }))", ''),
      null, null, Buffer.from('blob bytes')],
  ];
  for (const [what, start, url, name, body] of links) {
    const savePath = target(what.replace(' ', '-'));
    const next = nextDownload(ses, savePath);
    await start(url);
    const { item, contents } = await withTimeout(next, `will-download for ${what}`);
    assert.strictEqual(contents, win.webContents, what);
    assert.strictEqual(await done(item), 'completed', what);
    assert.ok(fs.readFileSync(savePath).equals(body), `${what}: the file holds the body`);
    if (name) assert.strictEqual(item.getFilename(), name, what);
    if (url) assert.strictEqual(item.getURL(), url, what);
    else assert.match(item.getURL(), /^blob:/);
    if (!url) assert.strictEqual(item.getMimeType(), 'text/csv');
  }

  // The page that was shown is still the one shown.
  await waitFor(() => !win.webContents.isLoading(), 'the page to settle');
  assert.strictEqual(win.webContents.getURL(), `${server.base}/page.html`);
  assert.strictEqual(win.webContents.getTitle(), 'stay');
  win.destroy();
}

// preventDefault in will-download: nothing is written.
async function checkPrevented(server, ses) {
  const url = server.add('/unwanted.bin', { body: patternBytes(5000) });
  const savePath = target('unwanted.bin');
  const item = await withTimeout(new Promise((resolve) => ses.once('will-download',
    (event, item) => { item.setSavePath(savePath); event.preventDefault(); resolve(item); })),
  'will-download', ses.downloadURL(url));
  // The engine lets the item go: its own questions throw, the wrapper's
  // fields stay.
  await waitFor(() => {
    try { item.getState(); return false; } catch { return true; }
  }, 'the item to be removed');
  for (const method of ['getState', 'pause', 'resume', 'cancel', 'getURL', 'getReceivedBytes', 'isDone'])
    assert.throws(() => item[method](), { message: 'DownloadItem used after being destroyed' }, method);
  assert.strictEqual(item.savePath, savePath);
  assert.strictEqual(item.getSaveDialogOptions().showsTagField, true);
  assert.ok(!fs.existsSync(savePath) && !fs.existsSync(`${savePath}.crdownload`));
}

// Pause and resume: the rest comes as a range of the same file, also from
// a server that restarted meanwhile; the partial file has its own name
// until the end.
async function checkPauseResume(server, ses) {
  const body = patternBytes(1024 * 1024, 3);
  const url = server.add('/big.bin', { body, etag: '"big-1"', pace: 32 * 1024 });
  const savePath = target('big.bin');
  const next = nextDownload(ses, savePath);
  ses.downloadURL(url);
  const { item } = await withTimeout(next, 'will-download');
  await updatedUntil(item, () => item.getReceivedBytes() > 64 * 1024, 'some bytes');
  item.pause();
  assert.strictEqual(item.isPaused(), true);
  assert.strictEqual(item.canResume(), true);
  assert.strictEqual(item.getState(), 'progressing');
  assert.ok(!fs.existsSync(savePath), 'no file under the final name yet');
  await waitFor(() => fs.existsSync(`${savePath}.crdownload`), 'the partial file');
  const paused = item.getReceivedBytes();
  assert.ok(paused < body.length);

  // The server goes away and comes back on the same port.
  await server.stop();
  await server.start();
  const before = server.requests.length;
  item.resume();
  assert.strictEqual(item.isPaused(), false);
  assert.strictEqual(await done(item), 'completed');
  assert.ok(fs.readFileSync(savePath).equals(body), 'the parts make the file');
  assert.ok(!fs.existsSync(`${savePath}.crdownload`));
  const resumed = server.requests.slice(before).find((r) => r.path === '/big.bin');
  assert.match(resumed.range, /^bytes=\d+-$/);
  assert.ok(Number(/\d+/.exec(resumed.range)[0]) >= paused, 'from where it stopped');
  assert.strictEqual(resumed.ifRange, '"big-1"');

  // A changed file (another ETag) is sent whole and written from the start.
  const second = patternBytes(600 * 1024, 11);
  const url2 = server.add('/changing.bin', { body: second, etag: '"a"', pace: 16 * 1024 });
  const path2 = target('changing.bin');
  const next2 = nextDownload(ses, path2);
  ses.downloadURL(url2);
  const { item: item2 } = await withTimeout(next2, 'will-download');
  await updatedUntil(item2, () => item2.getReceivedBytes() > 32 * 1024, 'some bytes');
  item2.pause();
  const changed = patternBytes(500 * 1024, 12);
  server.add('/changing.bin', { body: changed, etag: '"b"' });
  item2.resume();
  assert.strictEqual(await done(item2), 'completed');
  assert.ok(fs.readFileSync(path2).equals(changed), 'the new file, not a mix');
}

// Cancelled in the middle: the partial file goes.
async function checkCancel(server, ses) {
  const url = server.add('/cancelled.bin', { body: patternBytes(1024 * 1024), pace: 8 * 1024 });
  const savePath = target('cancelled.bin');
  const next = nextDownload(ses, savePath);
  ses.downloadURL(url);
  const { item } = await withTimeout(next, 'will-download');
  await updatedUntil(item, () => item.getReceivedBytes() > 16 * 1024, 'some bytes');
  await waitFor(() => fs.existsSync(`${savePath}.crdownload`), 'the partial file');
  const ended = done(item);
  item.cancel();
  assert.strictEqual(await ended, 'cancelled');
  assert.strictEqual(item.getState(), 'cancelled');
  assert.strictEqual(item.canResume(), false);
  await waitFor(() => !fs.existsSync(`${savePath}.crdownload`), 'the partial file to go');
  assert.ok(!fs.existsSync(savePath));
}

// The server drops the connection in the middle: interrupted, resumable,
// the bytes kept under the partial name; resuming finishes it.
async function checkServerCut(server, ses) {
  const body = patternBytes(400 * 1024, 5);
  const url = server.add('/cut.bin', { body, lastModified: 'Mon, 30 Nov 2026 08:00:00 GMT',
    pace: 32 * 1024, cutAfter: 150 * 1024 });
  const savePath = target('cut.bin');
  const next = nextDownload(ses, savePath);
  ses.downloadURL(url);
  const { item } = await withTimeout(next, 'will-download');
  await updatedUntil(item, (state) => state === 'interrupted', 'the interruption');
  assert.strictEqual(item.getState(), 'interrupted');
  assert.strictEqual(item.canResume(), true);
  assert.strictEqual(item.isDone(), false);
  assert.ok(!fs.existsSync(savePath), 'an incomplete file never has the final name');
  assert.ok(fs.existsSync(`${savePath}.crdownload`));
  await waitFor(() => item.getReceivedBytes() === 150 * 1024, 'the bytes that came');
  server.add('/cut.bin', { body, lastModified: 'Mon, 30 Nov 2026 08:00:00 GMT' });
  const before = server.requests.length;
  item.resume();
  assert.strictEqual(await done(item), 'completed');
  assert.ok(fs.readFileSync(savePath).equals(body));
  const resumed = server.requests.slice(before).find((r) => r.path === '/cut.bin');
  assert.strictEqual(resumed.range, `bytes=${150 * 1024}-`);
  assert.strictEqual(resumed.ifRange, 'Mon, 30 Nov 2026 08:00:00 GMT');

  // A server that is not there: interrupted at once.
  const stopped = new DownloadServer();
  await stopped.start();
  const deadUrl = stopped.add('/x.bin', { body: Buffer.from('x') });
  await stopped.stop();
  const next2 = nextDownload(ses, target('x.bin'));
  ses.downloadURL(deadUrl);
  const { item: dead } = await withTimeout(next2, 'will-download');
  await waitFor(() => dead.getState() === 'interrupted', 'the failure');
  // A 404 is no file either.
  const next3 = nextDownload(ses, target('missing.bin'));
  ses.downloadURL(`${server.base}/missing.bin`);
  const { item: missing } = await withTimeout(next3, 'will-download');
  await waitFor(() => missing.getState() === 'interrupted', 'the failure');
  assert.ok(!fs.existsSync(missing.getSavePath()));
}

runWhenReady(async () => {
  const server = new DownloadServer();
  await server.start();
  const ses = session.fromPartition('downloads');
  await checkDownloadURL(server, ses);
  await checkPageDownloads(server, ses);
  await checkPrevented(server, ses);
  await checkPauseResume(server, ses);
  await checkCancel(server, ses);
  await checkServerCut(server, ses);
  await server.stop();
});
