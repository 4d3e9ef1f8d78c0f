'use strict';

// Sessions of partitions and directories: which partition gives which
// session, errors before ready, one object per partition, pages of two
// partitions with their own zoom levels and renderers, the session's
// settings and preloads, and what a run leaves on disk (a persistent
// partition keeps its Preferences inside the user-data directory, one in
// memory leaves nothing).
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { app, session, webContents, ipcMain } = require('kestrune');
const { runWhenReady, nextEvent, withTimeout } = require('../support/gui');
const { failNow } = require('../support/check');

const page = path.join(__dirname, 'page.html');
const role = (process.argv.find((a) => a.startsWith('--role=')) || '').slice(7);
const READY_ERROR = { name: 'TypeError', message: 'Session can only be received when app is ready' };

// Runs this application again on `userData` in the role `name`.
function run(name, userData) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath,
      [`--user-data-dir=${userData}`, __dirname, `--role=${name}`],
      { stdio: ['ignore', 'inherit', 'inherit'] });
    child.on('error', reject);
    child.on('exit', (code) => {
      if (code !== 0) reject(new Error(`the ${name} run exited with ${code}`));
      else resolve();
    });
  });
}

function filesBelow(dir) {
  const found = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) found.push(...filesBelow(full));
    else found.push(path.relative(dir, full));
  }
  return found;
}

async function loaded(options) {
  const contents = webContents.create(options);
  await contents.loadFile(page);
  return contents;
}

const created = [];
app.on('session-created', (...args) => created.push(args));

if (role === 'memory' || role === 'persist') {
  // One run that uses a single partition: zoom, download path and user agent.
  app.whenReady().then(async () => {
    const partition = role === 'memory' ? 'scratch' : 'persist:../../escape';
    const contents = await loaded({ partition });
    // A new partition checks the spelling of the application's locale.
    assert.strictEqual(app.getLocale(), 'en-US');
    assert.deepStrictEqual(contents.session.getSpellCheckerLanguages(), ['en-US']);
    contents.setZoomLevel(2);
    contents.session.setDownloadPath('/tmp/session-downloads');
    contents.destroy();
    app.exit(0);
  }).catch(failNow);
} else if (role === '') {
  // Before ready no session can be had.
  assert.throws(() => session.fromPartition('x'), READY_ERROR);
  assert.throws(() => session.fromPath('/tmp/x'), READY_ERROR);
  assert.throws(() => session.defaultSession, READY_ERROR);
  assert.strictEqual(created.length, 0);

  runWhenReady(async () => {
    const userData = app.getPath('userData');
    const def = session.defaultSession;
    const rows = [
      // [partition, persistent, storage path]
      ['', true, userData],
      ['persist:', true, userData],
      ['persist:Kept', true, path.join(userData, 'Partitions', 'kept')],
      ['persist:a b/c', true, path.join(userData, 'Partitions', 'a%20b', 'c')],
      ['Kept', false, null],
      ['Persist:Kept', false, null],
    ];
    for (const [partition, persistent, storage] of rows) {
      const ses = session.fromPartition(partition);
      assert.strictEqual(ses.isPersistent(), persistent, partition);
      assert.strictEqual(ses.getStoragePath(), storage, partition);
      assert.strictEqual(ses.storagePath, storage, partition);
      assert.strictEqual(session.fromPartition(partition), ses, partition);
    }
    assert.strictEqual(session.fromPartition(''), def);
    assert.strictEqual(session.fromPartition('persist:'), def);
    assert.notStrictEqual(session.fromPartition('persist:Kept'), session.fromPartition('Kept'));
    // Names that differ in case are two sessions sharing one directory.
    const upper = session.fromPartition('persist:KEPT');
    assert.notStrictEqual(upper, session.fromPartition('persist:Kept'));
    assert.strictEqual(upper.getStoragePath(), session.fromPartition('persist:Kept').getStoragePath());

    // Directories: only absolute ones; a partition's directory is still
    // another session.
    assert.strictEqual(session.fromPath(''), null);
    assert.strictEqual(session.fromPath(null), null);
    assert.strictEqual(session.fromPath('relative/dir'), null);
    assert.throws(() => session.fromPath(7), TypeError);
    const dir = path.join(userData, 'elsewhere');
    const byPath = session.fromPath(dir);
    assert.strictEqual(session.fromPath(dir), byPath);
    assert.strictEqual(byPath.isPersistent(), true);
    assert.strictEqual(byPath.getStoragePath(), dir);
    const kept = session.fromPartition('persist:Kept');
    assert.notStrictEqual(session.fromPath(kept.getStoragePath()), kept);

    // "session-created" once per session, with the session alone.
    const made = created.map((args) => args[0]);
    assert.ok(created.every((args) => args.length === 1));
    assert.strictEqual(new Set(made).size, made.length);
    assert.strictEqual(made[0], def);
    assert.ok(made.includes(byPath) && made.includes(upper));
    const before = created.length;
    session.fromPartition('persist:Kept');
    session.fromPath(dir);
    assert.strictEqual(created.length, before);

    // Only the framework makes sessions; methods want a session.
    const Session = def.constructor;
    assert.strictEqual(Session.name, 'Session');
    const NEW_ERROR = { name: 'Error', message: "Session objects cannot be created with 'new'" };
    assert.throws(() => new Session(), NEW_ERROR);
    assert.throws(() => Session(), NEW_ERROR);
    assert.throws(() => Session.prototype.isPersistent.call(app), TypeError);
    assert.ok(def instanceof require('node:events').EventEmitter);

    // Each session keeps one net log of its own.
    assert.strictEqual(def.netLog, def.netLog);
    assert.notStrictEqual(def.netLog, kept.netLog);
    assert.strictEqual(def.netLog.currentlyLogging, false);
    await assert.rejects(def.netLog.stopLogging(), { message: 'No net log in progress' });
    // Each session keeps one service worker context of its own.
    assert.strictEqual(def.serviceWorkers, def.serviceWorkers);
    assert.notStrictEqual(def.serviceWorkers, kept.serviceWorkers);
    assert.ok(def.serviceWorkers instanceof require('node:events').EventEmitter);
    assert.deepStrictEqual(def.serviceWorkers.getAllRunning(), {});
    // Each session has one webRequest object of its own.
    assert.strictEqual(def.webRequest, def.webRequest);
    assert.notStrictEqual(def.webRequest, kept.webRequest);
    assert.strictEqual(typeof def.webRequest.onBeforeRequest, 'function');
    // Each session has one protocol object of its own.
    assert.strictEqual(def.protocol, def.protocol);
    assert.notStrictEqual(def.protocol, kept.protocol);
    assert.strictEqual(typeof def.protocol.handle, 'function');

    // Settings of one session leave the others alone.
    const fallback = def.getUserAgent();
    assert.strictEqual(fallback, app.userAgentFallback);
    kept.setUserAgent('Kept/1.0', 'fr, en-GB');
    assert.strictEqual(kept.getUserAgent(), 'Kept/1.0');
    kept.setUserAgent('');
    assert.strictEqual(kept.getUserAgent(), '');
    assert.strictEqual(def.getUserAgent(), fallback);
    assert.throws(() => kept.setUserAgent(5), TypeError);

    assert.strictEqual(def.isSpellCheckerEnabled(), true);
    kept.spellCheckerEnabled = false;
    assert.strictEqual(kept.isSpellCheckerEnabled(), false);
    assert.strictEqual(def.spellCheckerEnabled, true);
    kept.setSpellCheckerEnabled(1);
    assert.strictEqual(kept.spellCheckerEnabled, true);

    assert.deepStrictEqual(kept.getPreloads(), []);
    const preloads = [path.join(__dirname, 'preload.js'), 'relative.js', '/b/second.js'];
    kept.setPreloads(preloads);
    assert.deepStrictEqual(kept.getPreloads(), preloads);
    assert.deepStrictEqual(def.getPreloads(), []);
    assert.throws(() => kept.setPreloads('x.js'), TypeError);

    // Pages: `session` wins over `partition`; each partition zooms alone.
    const inKept = await loaded({ partition: 'persist:Kept' });
    const alsoKept = await loaded({ session: kept, partition: 'other' });
    const inDefault = await loaded({});
    const inMemory = await loaded({ partition: 'Kept' });
    assert.strictEqual(inKept.session, kept);
    assert.strictEqual(alsoKept.session, kept);
    assert.strictEqual(inDefault.session, def);
    assert.strictEqual(inMemory.session, session.fromPartition('Kept'));
    inKept.setZoomLevel(2);
    assert.strictEqual(alsoKept.getZoomLevel(), 2);
    assert.strictEqual(inDefault.getZoomLevel(), 0);
    assert.strictEqual(inMemory.getZoomLevel(), 0);
    inMemory.setZoomLevel(-1);
    assert.strictEqual(inKept.getZoomLevel(), 2);
    assert.strictEqual(inDefault.getZoomLevel(), 0);
    const pids = [inKept, inDefault, inMemory].map((c) => c.getOSProcessId());
    assert.ok(pids.every((pid) => pid > 0));
    assert.strictEqual(new Set(pids).size, 3);

    // The session's valid preloads run in its pages, before the page's own.
    const ran = nextEvent(ipcMain, 'session-preload-ran');
    const withPreload = await loaded({ partition: 'persist:Kept' });
    await withTimeout(ran, 'the session preload');
    assert.deepStrictEqual(withPreload._getPreloadPaths(), [preloads[0], preloads[2]]);
    for (const contents of [inKept, alsoKept, inDefault, inMemory, withPreload]) contents.destroy();

    // What runs leave on disk, each on a user-data directory of its own.
    const memoryData = path.join(userData, 'runs', 'memory');
    fs.mkdirSync(memoryData, { recursive: true });
    await run('memory', memoryData);
    assert.deepStrictEqual(filesBelow(memoryData).filter((f) => /Partitions|Preferences/.test(f)), []);

    const persistData = path.join(userData, 'runs', 'persist');
    fs.mkdirSync(persistData, { recursive: true });
    await run('persist', persistData);
    const prefsFile = path.join(persistData, 'Partitions', '%2E%2E', '%2E%2E', 'escape', 'Preferences');
    const prefs = JSON.parse(fs.readFileSync(prefsFile, 'utf8'));
    assert.strictEqual(prefs.download.default_directory, '/tmp/session-downloads');
    assert.strictEqual(Object.keys(prefs.partition.per_host_zoom_levels).length, 1);
    assert.ok(!fs.existsSync(path.join(persistData, '..', '..', 'escape')));
  });
}
