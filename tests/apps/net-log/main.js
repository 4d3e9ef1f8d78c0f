'use strict';

// netLog writes the session's network events into a JSON file: the
// module before and after the application is ready, the option checks and
// their messages, one export at a time, file errors, the size limit, and
// a log that parses and holds the requests made while it ran (with
// cookies hidden unless sensitive data was asked for).
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { app, net, netLog, session } = require('kestrune');
const { check, failNow } = require('../support/check');

const dir = fs.mkdtempSync(path.join(process.env.KESTRUNE_TEST_TMP || os.tmpdir(), 'net-log-'));
const listen = (server) => new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));

function get (url, options = {}) {
  return new Promise((resolve, reject) => {
    const req = net.request({ url, ...options });
    if (options.cookie) req.setHeader('Cookie', options.cookie);
    req.on('response', (res) => {
      res.on('data', () => {});
      res.on('end', resolve);
    });
    req.on('error', reject);
    req.end();
  });
}

// Before the application is ready the module does nothing, and the net
// module refuses requests.
assert.throws(() => net.request('http://127.0.0.1:1/'), { message: 'net module can only be used after app is ready' });
(async () => {
  assert.strictEqual(netLog.currentlyLogging, false);
  assert.strictEqual(await netLog.startLogging(path.join(dir, 'early.json')), undefined);
  assert.strictEqual(await netLog.stopLogging(), undefined);
  assert.strictEqual(fs.existsSync(path.join(dir, 'early.json')), false);
})().catch(failNow);

app.whenReady().then(async () => {
  const server = http.createServer((req, res) => res.end(`seen ${req.url}`));
  const port = await listen(server);
  const base = `http://127.0.0.1:${port}`;
  const log = session.defaultSession.netLog;

  // Argument checks: thrown at once by the session's object, rejected by
  // the module.
  const kBad = [
    [[''], 'The first parameter must be a valid string'],
    [[null], 'The first parameter must be a valid string'],
    [[path.join(dir, 'x.json'), { captureMode: 'Everything' }], 'Invalid value for captureMode'],
    [[path.join(dir, 'x.json'), { captureMode: undefined }], 'Invalid value for captureMode'],
    [[path.join(dir, 'x.json'), { maxFileSize: '100' }], 'Invalid value for maxFileSize'],
    [[path.join(dir, 'x.json'), { maxFileSize: undefined }], 'Invalid value for maxFileSize']
  ];
  for (const [args, message] of kBad) {
    assert.throws(() => log.startLogging(...args), { name: 'TypeError', message }, message);
    assert.strictEqual(log.currentlyLogging, false);
  }
  assert.throws(() => log.startLogging(5), TypeError);
  await assert.rejects(netLog.startLogging(''), { name: 'TypeError', message: 'The first parameter must be a valid string' });
  await assert.rejects(log.stopLogging(), { message: 'No net log in progress' });

  // A file that cannot be made: the start rejects with the file error.
  await assert.rejects(log.startLogging(path.join(dir, 'missing', 'log.json')), { message: 'FILE_ERROR_NOT_FOUND' });
  assert.strictEqual(log.currentlyLogging, false);

  // One export at a time; a new one may start as soon as the stop is asked.
  const first = path.join(dir, 'first.json');
  const started = log.startLogging(first);
  assert.strictEqual(log.currentlyLogging, true);
  assert.throws(() => log.startLogging(path.join(dir, 'second.json')), { name: 'TypeError', message: 'There is already a net log running' });
  await started;
  await get(`${base}/logged-one`);
  await get(`${base}/logged-two`, { cookie: 'secret=hidden-value' });
  const stopped = log.stopLogging();
  assert.strictEqual(log.currentlyLogging, false);
  await assert.rejects(log.stopLogging(), { message: 'No net log in progress' });
  assert.strictEqual(await stopped, undefined);
  await get(`${base}/after-stop`);

  const text = fs.readFileSync(first, 'utf8');
  const parsed = JSON.parse(text);
  assert.strictEqual(typeof parsed.constants.logEventTypes, 'object');
  assert.strictEqual(parsed.constants.clientInfo.version_mod, `Kestrune v${process.versions.kestrune}`);
  assert.strictEqual(typeof parsed.constants.clientInfo.command_line, 'string');
  assert.ok(Array.isArray(parsed.events));
  const urls = parsed.events.map((e) => e.params && e.params.url).filter(Boolean);
  assert.ok(urls.includes(`${base}/logged-one`), urls.join(' '));
  assert.ok(urls.includes(`${base}/logged-two`), urls.join(' '));
  assert.ok(!urls.includes(`${base}/after-stop`));
  // Each request is one source whose life begins and ends in the log.
  const types = Object.fromEntries(Object.entries(parsed.constants.logEventTypes).map(([k, v]) => [v, k]));
  const alive = parsed.events.filter((e) => types[e.type] === 'REQUEST_ALIVE');
  const sources = new Set(alive.map((e) => e.source.id));
  assert.strictEqual(sources.size, 2);
  for (const id of sources) {
    assert.deepStrictEqual(alive.filter((e) => e.source.id === id).map((e) => e.phase), [1, 2]);
  }
  assert.ok(!text.includes('hidden-value'), 'a cookie value in the default capture mode');

  // Sensitive values are kept when asked for, and the size limit holds
  // with the file still parsing.
  const sensitive = path.join(dir, 'sensitive.json');
  await netLog.startLogging(sensitive, { captureMode: 'includeSensitive' });
  await get(`${base}/sensitive`, { cookie: 'secret=shown-value' });
  await netLog.stopLogging();
  assert.ok(fs.readFileSync(sensitive, 'utf8').includes('shown-value'));

  const small = path.join(dir, 'small.json');
  await log.startLogging(small, { captureMode: 'everything', maxFileSize: 1500.9 });
  for (let i = 0; i < 20; i++) await get(`${base}/many-${i}`);
  await log.stopLogging();
  const smallText = fs.readFileSync(small, 'utf8');
  assert.ok(smallText.length <= 1500, `${smallText.length} bytes`);
  const smallLog = JSON.parse(smallText);
  assert.ok(!smallText.includes('/many-19'));
  assert.ok(Array.isArray(smallLog.events));

  // Each session logs its own traffic only.
  const other = session.fromPartition('other-log');
  const otherFile = path.join(dir, 'other.json');
  await other.netLog.startLogging(otherFile);
  await get(`${base}/default-session`);
  await get(`${base}/other-session`, { session: other });
  await other.netLog.stopLogging();
  const otherText = fs.readFileSync(otherFile, 'utf8');
  assert.ok(otherText.includes('/other-session'));
  assert.ok(!otherText.includes('/default-session'));
  app.quit();
}).catch(failNow);
