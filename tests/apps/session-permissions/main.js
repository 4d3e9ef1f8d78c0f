'use strict';

// The permission questions of pages go to the browser and are answered by
// the application's handlers of the page's session (or granted without
// one): the shapes of the handlers' calls, answers by truthiness, pending
// requests settled when the handler is cleared, the handlers' argument
// errors, and a renderer that asks about no permission at all.
const assert = require('node:assert');
const path = require('node:path');
const url = require('node:url');
const { session, webContents } = require('kestrune');
const { runWhenReady, nextEvent, withTimeout } = require('../support/gui');

const page = path.join(__dirname, 'page.html');
const pageUrl = url.pathToFileURL(page).href;
const GRANTED = 0;
const DENIED = 1;
const NOTIFICATIONS = 3;
const GEOLOCATION = 4;
const AUDIO_CAPTURE = 8;

async function loaded(partition) {
  const contents = webContents.create({
    partition, nodeIntegration: true, contextIsolation: false, sandbox: false
  });
  await contents.loadFile(page);
  return contents;
}

const ask = (contents, kind, permission) =>
  contents.mainFrame.executeJavaScript(`window.ask(${JSON.stringify(kind)}, ${permission})`);

runWhenReady(async () => {
  const ses = session.fromPartition('asks');
  const setters = ['setPermissionRequestHandler', 'setPermissionCheckHandler',
    'setDevicePermissionHandler', 'setUSBProtectedClassesHandler', 'setBluetoothPairingHandler'];
  for (const setter of setters) {
    for (const bad of [undefined, 5, 'f', {}]) {
      assert.throws(() => ses[setter](bad), { name: 'TypeError', message: 'Must pass null or function' }, setter);
    }
    ses[setter](null);
    ses[setter](() => {});
    ses[setter](null);
  }
  for (const bad of [undefined, 5, 'f', {}]) {
    assert.throws(() => ses.setDisplayMediaRequestHandler(bad),
      { name: 'TypeError', message: 'Display media request handler must be null or a function' });
  }
  ses.setDisplayMediaRequestHandler((request, callback) => callback(null));
  ses.setDisplayMediaRequestHandler(null);

  const contents = await loaded('asks');
  const other = await loaded('');

  // Without handlers every request is granted and every check passes.
  assert.strictEqual(await ask(contents, 'request', NOTIFICATIONS), GRANTED);
  assert.strictEqual(await ask(contents, 'query', GEOLOCATION), GRANTED);

  // The request handler decides, by the truthiness of its answer.
  const calls = [];
  ses.setPermissionRequestHandler((wc, permission, callback, details) => {
    calls.push({ wc, permission, details });
    if (permission === 'geolocation') callback('yes');
    else if (permission === 'notifications') callback(0);
    else {
      callback(true);
      assert.throws(() => callback(true), { name: 'TypeError', message: 'One-time callback was called more than once' });
    }
  });
  assert.strictEqual(await ask(contents, 'request', GEOLOCATION), GRANTED);
  assert.strictEqual(await ask(contents, 'request', NOTIFICATIONS), DENIED);
  assert.strictEqual(await ask(contents, 'request', AUDIO_CAPTURE), GRANTED);
  assert.deepStrictEqual(calls.map((c) => c.permission), ['geolocation', 'notifications', 'media']);
  for (const call of calls) {
    assert.strictEqual(call.wc, contents);
    assert.deepStrictEqual(call.details, { requestingUrl: pageUrl, isMainFrame: true });
  }
  // Another session's pages do not reach this handler.
  assert.strictEqual(await ask(other, 'request', NOTIFICATIONS), GRANTED);
  assert.strictEqual(calls.length, 3);

  // The page waits for the application; clearing the handler answers what
  // is pending with a denial, and a late answer changes nothing.
  let late;
  let noArgument;
  ses.setPermissionRequestHandler((wc, permission, callback) => {
    // An answer must be given; calling without one answers nothing.
    try { callback(); } catch (error) { noArgument = error; }
    late = callback;
  });
  const waiting = ask(contents, 'request', GEOLOCATION);
  await withTimeout(new Promise((resolve) => {
    const poll = () => (late ? resolve() : setTimeout(poll, 10));
    poll();
  }), 'the request reaching the handler');
  const settled = await Promise.race([waiting, new Promise((resolve) => setTimeout(() => resolve('pending'), 200))]);
  assert.strictEqual(settled, 'pending');
  ses.setPermissionRequestHandler(null);
  assert.strictEqual(await waiting, DENIED);
  assert.strictEqual(noArgument.message, 'Insufficient number of arguments.');
  assert.throws(() => late(true), TypeError);

  // The check handler answers queries at once, by truthiness; one that
  // returns nothing denies.
  const checks = [];
  const answers = { geolocation: 1, notifications: undefined, media: 'audio', midiSysex: 0 };
  ses.setPermissionCheckHandler((wc, permission, requestingOrigin, details) => {
    checks.push({ wc, permission, requestingOrigin, details });
    return answers[permission];
  });
  assert.strictEqual(await ask(contents, 'query', GEOLOCATION), GRANTED);
  assert.strictEqual(await ask(contents, 'query', NOTIFICATIONS), DENIED);
  assert.strictEqual(await ask(contents, 'query', AUDIO_CAPTURE), GRANTED);
  assert.strictEqual(await ask(contents, 'query', 1), DENIED);
  assert.strictEqual(checks[0].wc, contents);
  // A file: document's origin is opaque: it has no URL to show.
  assert.strictEqual(checks[0].requestingOrigin, '');
  assert.deepStrictEqual(checks[0].details, { embeddingOrigin: '', requestingUrl: pageUrl, isMainFrame: true });
  assert.strictEqual(checks[2].details.mediaType, 'audio');
  ses.setPermissionCheckHandler(null);
  assert.strictEqual(await ask(contents, 'query', NOTIFICATIONS), GRANTED);

  // A renderer that asks about no permission of a page is ended; the
  // browser and the other pages go on.
  for (const [kind, bogus] of [['request', 2], ['query', 99]]) {
    const victim = await loaded('asks');
    const gone = nextEvent(victim, 'render-process-gone');
    victim.mainFrame.executeJavaScript(`window.ask(${JSON.stringify(kind)}, ${bogus}); 1`).catch(() => {});
    const [, details] = await withTimeout(gone, 'the lying renderer ending');
    assert.strictEqual(details.reason, 'killed');
    victim.destroy();
  }
  assert.strictEqual(await ask(contents, 'request', NOTIFICATIONS), GRANTED);
  contents.destroy();
  other.destroy();
});
