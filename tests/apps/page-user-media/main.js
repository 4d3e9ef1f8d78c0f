'use strict';

// A page asks for capture: navigator.mediaDevices.getUserMedia() and
// getDisplayMedia() ask the session's permission handler for "media" (with
// the media types and the page's origin), then (for the screen) the
// display-media handler; a granted request gives a stream with a track per
// device, a refused one NotAllowedError, and a device the machine does not
// have NotFoundError. webContents.getMediaSourceId names a page another
// page may capture.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow, session } = require('kestrune');
const { withTimeout, runWhenReady } = require('../support/gui');

runWhenReady(async () => {
  const server = http.createServer((req, res) => {
    res.setHeader('Content-Type', 'text/html');
    const title = req.url.slice(1).replace('.html', '');
    res.end(`<!doctype html><title>${title === 'page' ? 'capture' : title}</title><p>page</p>`);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;

  const win = new BrowserWindow({ show: false, width: 300, height: 200 });
  const contents = win.webContents;
  await withTimeout(contents.loadURL(`${origin}/page.html`), 'the page');
  const js = (code, gesture) =>
    withTimeout(contents.executeJavaScript(code, gesture), code.slice(0, 60));

  const asked = [];
  let answer = true;
  session.defaultSession.setPermissionRequestHandler((wc, permission, callback, details) => {
    asked.push({ same: wc === contents, permission, mediaTypes: details.mediaTypes,
      securityOrigin: details.securityOrigin, requestingUrl: details.requestingUrl });
    callback(answer);
  });
  const describe = `(s) => ({ active: s.active, tracks: s.getTracks().map((t) =>
      [t.kind, t.label, t.readyState, t.enabled]),
    audio: s.getAudioTracks().length, video: s.getVideoTracks().length,
    ids: typeof s.id === 'string' && s.id.length > 0 &&
      s.getTracks().every((t) => t.id.length > 0 && t.id !== s.id) })`;
  const gum = (constraints, gesture) => js(`navigator.mediaDevices.getUserMedia(${constraints})
    .then(${describe}, (e) => e.name + ': ' + e.message)`, gesture);

  // Nothing asked for: a TypeError before anyone is asked.
  assert.match(await gum('{}'), /^TypeError: .*At least one of audio and video/);
  assert.match(await gum('{ audio: false, video: false }'), /^TypeError/);
  assert.deepStrictEqual(asked, []);

  // Refused: NotAllowedError, the application asked with the details.
  answer = false;
  assert.strictEqual(await gum('{ audio: true, video: true }'),
    'NotAllowedError: Permission denied');
  assert.deepStrictEqual(asked.splice(0), [{ same: true, permission: 'media',
    mediaTypes: ['audio', 'video'], securityOrigin: `${origin}/`,
    requestingUrl: `${origin}/page.html` }]);

  // Granted, for a device this machine does not have: NotFoundError (the
  // machine's cameras and microphones are the only ones there are).
  answer = true;
  const devices = await js(`navigator.mediaDevices.enumerateDevices()
    .then((list) => list.map((d) => d.kind))`);
  if (!devices.includes('audioinput')) {
    assert.strictEqual(await gum('{ audio: true }'),
      'NotFoundError: Requested device not found');
    assert.deepStrictEqual(asked.splice(0).map((a) => a.mediaTypes), [['audio']]);
  }
  // A named device that is not there.
  assert.strictEqual(await gum(`{ video: { deviceId: { exact: 'no-such-camera' } } }`),
    'NotFoundError: The requested device is not available');
  asked.length = 0;

  // The desktop named in the older form: a stream with its video track.
  assert.deepStrictEqual(await gum(`{ audio: false, video: { mandatory: {
      chromeMediaSource: 'desktop', chromeMediaSourceId: 'screen:0:0' } } }`),
  { active: true, tracks: [['video', 'Screen', 'live', true]], audio: 0, video: 1, ids: true });
  assert.deepStrictEqual(asked.splice(0).map((a) => [a.permission, a.mediaTypes]),
    [['media', []]]);
  // ... with the system's sound, and stopping its tracks ends it.
  assert.deepStrictEqual(await js(`navigator.mediaDevices.getUserMedia({
      audio: { mandatory: { chromeMediaSource: 'desktop' } },
      video: { mandatory: { chromeMediaSource: 'desktop' } } }).then((s) => {
    const before = [s.active, s.getTracks().map((t) => [t.kind, t.label])];
    s.getTracks().forEach((t) => t.stop());
    return [before, s.active, s.getTracks().map((t) => t.readyState)];
  })`), [[true, [['audio', 'System Audio'], ['video', 'Screen']]], false,
    ['ended', 'ended']]);
  asked.length = 0;

  // The screen through getDisplayMedia: the user's activation, then the
  // application's choice.
  const gdm = (gesture) => js(`navigator.mediaDevices.getDisplayMedia({ video: true })
    .then(${describe}, (e) => e.name)`, gesture);
  assert.strictEqual(await gdm(false), 'InvalidAccessError');
  assert.deepStrictEqual(asked, []);
  const chosen = [];
  session.defaultSession.setDisplayMediaRequestHandler((request, callback) => {
    chosen.push([request.securityOrigin, request.videoRequested, request.audioRequested]);
    callback({ video: { id: 'screen:1:0', name: 'Entire screen' } });
  });
  assert.deepStrictEqual(await gdm(true), { active: true,
    tracks: [['video', 'Entire screen', 'live', true]], audio: 0, video: 1, ids: true });
  assert.deepStrictEqual(chosen.splice(0), [[`${origin}/`, true, false]]);
  assert.deepStrictEqual(asked.splice(0).map((a) => a.permission), ['media']);
  // The application gives nothing: the page is told capture failed.
  session.defaultSession.setDisplayMediaRequestHandler((request, callback) => callback(null));
  assert.strictEqual(await gdm(true), 'AbortError');
  // Refused permission: the display-media handler is not asked.
  answer = false;
  session.defaultSession.setDisplayMediaRequestHandler((request, callback) => {
    chosen.push('asked');
    callback({ video: { id: 'screen:1:0', name: 'Entire screen' } });
  });
  assert.strictEqual(await gdm(true), 'NotAllowedError');
  assert.deepStrictEqual(chosen, []);

  session.defaultSession.setDisplayMediaRequestHandler(null);
  answer = true;

  // Another page captured by its media source id: only the page the id
  // was made for may use it, and only once.
  const other = new BrowserWindow({ show: false, width: 200, height: 100 });
  await withTimeout(other.loadURL(`${origin}/other.html`), 'the other page');
  const third = new BrowserWindow({ show: false, width: 200, height: 100 });
  await withTimeout(third.loadURL(`${origin}/third.html`), 'the third page');
  const tab = (wc, id) => withTimeout(wc.executeJavaScript(`navigator.mediaDevices
    .getUserMedia({ video: { mandatory: { chromeMediaSource: 'tab',
      chromeMediaSourceId: ${JSON.stringify(id)} } } })
    .then((s) => s.getTracks().map((t) => [t.kind, t.label]), (e) => e.name)`),
  'tab capture');
  assert.throws(() => other.webContents.getMediaSourceId({}),
    { name: 'TypeError', message: 'requestWebContents must be a WebContents' });
  const id = other.webContents.getMediaSourceId(contents);
  assert.match(id, /^[A-Za-z0-9+/=]{32,}$/);
  assert.notStrictEqual(other.webContents.getMediaSourceId(contents), id);
  assert.strictEqual(await tab(third.webContents, id), 'AbortError');
  assert.deepStrictEqual(await tab(contents, id), [['video', 'other']]);
  assert.strictEqual(await tab(contents, id), 'AbortError');
  assert.strictEqual(await tab(contents, 'made-up'), 'AbortError');
  other.destroy();
  third.destroy();

  session.defaultSession.setPermissionRequestHandler(null);
  win.destroy();
  server.close();
});
