'use strict';

// A download survives its application being killed: the partial file left
// behind never reads as the finished file, and the next run restores the
// item with createInterruptedDownload and resumes it from the recorded
// offset with a range of the same file; quitting in the middle keeps it
// too. Also the argument checks.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const childProcess = require('node:child_process');
const { session } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');
const { DownloadServer, patternBytes } = require('../support/download-server');

const tmp = fs.mkdtempSync(path.join(process.env.KESTRUNE_TEST_TMP, 'restore-'));
const userData = path.join(tmp, 'user-data');

function run(...args) {
  return withTimeout(new Promise((resolve) => {
    const child = childProcess.spawn(process.execPath,
      [`--user-data-dir=${userData}`, path.join(__dirname, 'child'), ...args],
      { stdio: ['ignore', 'inherit', 'inherit'] });
    child.on('exit', (code, signal) => resolve({ code, signal }));
  }), `the run ${args[0]}`);
}

runWhenReady(async () => {
  const ses = session.defaultSession;
  const checks = [
    [{ path: '', urlChain: ['http://a/'], length: 10 }, 'Must pass non-empty path, urlChain and length.'],
    [{ path: '/nowhere/x', urlChain: [], length: 10 }, 'Must pass non-empty path, urlChain and length.'],
    [{ path: '/nowhere/x', urlChain: ['http://a/'], length: 0 }, 'Must pass non-empty path, urlChain and length.'],
    [{ path: '/nowhere/x', urlChain: ['http://a/'], length: 10, offset: 10 }, 'Must pass an offset value less than length.'],
  ];
  for (const [options, message] of checks)
    assert.throws(() => ses.createInterruptedDownload(options), { message }, JSON.stringify(options));
  assert.throws(() => ses.createInterruptedDownload('x'), TypeError);

  const server = new DownloadServer();
  await server.start();
  const body = patternBytes(3 * 1024 * 1024, 21);
  const url = server.add('/large.bin', { body, etag: '"large-7"', pace: 32 * 1024 });
  const savePath = path.join(tmp, 'large.bin');
  const record = path.join(tmp, 'record.json');

  const killed = await run('start', url, savePath, record);
  assert.strictEqual(killed.signal, 'SIGKILL');
  const kept = JSON.parse(fs.readFileSync(record, 'utf8'));
  assert.ok(kept.offset >= 256 * 1024 && kept.offset < body.length);
  assert.ok(!fs.existsSync(savePath), 'the unfinished file does not carry the final name');
  const partial = fs.readFileSync(`${savePath}.crdownload`);
  assert.ok(partial.length >= kept.offset && partial.length < body.length);
  assert.ok(partial.equals(body.subarray(0, partial.length)), 'the partial file holds the start');

  // The server finishes the file at its own pace now.
  server.add('/large.bin', { body, etag: '"large-7"' });
  const before = server.requests.length;
  const restored = await run('restore', url, savePath, record);
  assert.strictEqual(restored.code, 0);
  const report = JSON.parse(fs.readFileSync(`${record}.result`, 'utf8'));
  assert.deepStrictEqual(
    [report.state, report.savePath, report.canResume, report.received, report.total, report.url, report.eTag],
    ['interrupted', savePath, true, kept.offset, body.length, url, '"large-7"']);
  assert.ok(Math.abs(report.startTime - kept.startTime) < 0.01);
  assert.strictEqual(report.done, 'completed');
  assert.ok(fs.readFileSync(savePath).equals(body), 'the restored download made the whole file');
  assert.ok(!fs.existsSync(`${savePath}.crdownload`));
  const resumed = server.requests.slice(before).filter((r) => r.path === '/large.bin');
  assert.strictEqual(resumed.length, 1);
  assert.strictEqual(resumed[0].range, `bytes=${kept.offset}-`);
  assert.strictEqual(resumed[0].ifRange, '"large-7"');

  // Quitting in the middle ends the run cleanly and keeps the partial file
  // under its own name.
  const quitPath = path.join(tmp, 'quit.bin');
  const quitUrl = server.add('/quit.bin', { body, pace: 32 * 1024 });
  const quit = await run('quit', quitUrl, quitPath, path.join(tmp, 'unused.json'));
  assert.deepStrictEqual(quit, { code: 0, signal: null });
  assert.ok(!fs.existsSync(quitPath));
  assert.ok(fs.statSync(`${quitPath}.crdownload`).size >= 64 * 1024);
  await server.stop();
});
