'use strict';

// Children that run this executable as Node report their crashes through
// the main process: process.crash() in them leaves a dump in the main
// process's crash-dumps directory, and with uploading on the dump reaches
// the submit URL and the uploaded-report list. Children that do not run as
// Node by the hand-over rules get nothing.
const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { app, crashReporter } = require('kestrune');
const { check, failNow } = require('../support/check');
const { createCrashServer } = require('../support/crash-server');
const { listFds, parseFds } = require('./fd-list');

const crasher = path.join(__dirname, 'crasher.js');
const fdsScript = path.join(__dirname, 'fds.js');
const pending = path.join(app.commandLine.getSwitchValue('user-data-dir'),
  'Crashpad', 'pending');
// Where a crashing child may leave a core file; removed at the end.
const cwd = fs.mkdtempSync(path.join(os.tmpdir(), 'crash-fork-'));
const support = process._linkedBinding('kestrune_common_crashpad_support');

const { server, posts } = createCrashServer((n) => `report-${n}`);

function pendingDumps() {
  if (!fs.existsSync(pending)) return [];
  return fs.readdirSync(pending).filter((name) => name.endsWith('.dmp')).sort();
}

function waitFor(what, done, deadline = Date.now() + 60000) {
  return new Promise((resolve) => {
    const poll = check(() => {
      const value = done();
      if (value) return resolve(value);
      if (Date.now() > deadline) failNow(new Error(`timed out waiting for ${what}`));
      setTimeout(poll, 50);
    });
    poll();
  });
}

function exited(child) {
  return new Promise((resolve) => {
    child.on('error', failNow);
    child.on('exit', (code, signal) => resolve({ pid: child.pid, code, signal }));
  });
}

function syncResult(run) {
  try {
    const result = run();
    return { pid: result.pid, code: result.status, signal: result.signal };
  } catch (error) {
    // execFileSync throws for a child killed by a signal.
    return { pid: error.pid, code: error.status, signal: error.signal };
  }
}

const runAsNode = { ...process.env, KESTRUNE_RUN_AS_NODE: '1' };
// Each row starts `crasher.js` tagged with the row's name and resolves to
// the child's pid and end; `joins` tells whether the child was handed the
// crash handler.
const children = [
  ['fork', true, (tag) => exited(childProcess.fork(crasher, [tag], { cwd }))],
  ['spawn', true, (tag) => exited(childProcess.spawn(process.execPath,
    [crasher, tag], { cwd, env: runAsNode }))],
  ['spawnSync', true, async (tag) => syncResult(() => childProcess.spawnSync(
    process.execPath, [crasher, tag], { cwd, env: runAsNode }))],
  ['execFileSync', true, async (tag) => syncResult(() => childProcess.execFileSync(
    process.execPath, [crasher, tag], { cwd, env: runAsNode, stdio: 'ignore' }))],
  // Runs as Node, but the flag is not the environment's own property.
  ['inherited-flag', false, (tag) => exited(childProcess.spawn(process.execPath,
    [crasher, tag], { cwd, env: Object.create(runAsNode) }))],
];

function fdLinks(pid) {
  const links = new Map();
  for (const name of fs.readdirSync(`/proc/${pid}/fd`)) {
    try {
      links.set(Number(name), fs.readlinkSync(`/proc/${pid}/fd/${name}`));
    } catch {}
  }
  return links;
}

function output(child) {
  return new Promise((resolve) => {
    let text = '';
    child.stdout.on('data', (chunk) => { text += chunk; });
    child.on('error', failNow);
    child.on('close', check((code) => {
      assert.strictEqual(code, 0);
      resolve(text);
    }));
  });
}

// Programs other than this executable run as Node: each row resolves to
// the program's descriptor listing.
const otherPrograms = [
  ['execFileSync', async () => childProcess.execFileSync('/bin/sh', ['-c', listFds],
    { env: runAsNode })],
  ['exec', () => output(childProcess.exec(listFds, { env: runAsNode }))],
  ['spawn with a stdio array', () => output(childProcess.spawn('/bin/sh', ['-c', listFds],
    { env: runAsNode, stdio: ['ignore', 'pipe', 'inherit', 'pipe'] }))],
];

// Such a program holds nothing of this process beyond its standard
// streams: whatever it shares with it came from this process's parent.
async function checkOtherProgram([what, run]) {
  const handler = fs.readlinkSync(`/proc/self/fd/${support.getCrashdumpSignalFD()}`);
  const listing = parseFds(await run());
  const here = fdLinks('self');
  const inherited = fdLinks(process.ppid);
  assert.ok(listing.size >= 3, `${what}: ${[...listing]}`);
  for (const [fd, link] of listing) {
    if (fd <= 2) continue;
    assert.notStrictEqual(link, handler, `${what}: the crash handler socket at ${fd}`);
    if (here.get(fd) === link) {
      assert.strictEqual(inherited.get(fd), link, `${what}: got ${fd} (${link}) from here`);
    }
  }
}

// Children run as Node, each with the descriptor index the handler must
// arrive at: after the caller's own entries, fork's IPC channel included.
// Each row resolves to the report of `fds.js` and checks what the caller
// sees of the child.
const nodeChildren = [
  ['fork', 4, () => new Promise((resolve) => {
    const child = childProcess.fork(fdsScript, [], { cwd });
    assert.strictEqual(child.stdio.length, 4);
    child.on('error', failNow);
    child.once('message', resolve);
  })],
  ['spawn with its own descriptor 3', 4, async () => {
    const child = childProcess.spawn(process.execPath, [fdsScript],
      { cwd, env: runAsNode, stdio: ['ignore', 'pipe', 'inherit', 'pipe'] });
    assert.strictEqual(child.stdio.length, 4);
    const report = JSON.parse(await output(child));
    assert.match(report.fd3 || '', /^socket:/, 'the caller\'s pipe at 3');
    return report;
  }],
  ['spawnSync', 3, async () => {
    const result = childProcess.spawnSync(process.execPath, [fdsScript],
      { cwd, env: runAsNode });
    assert.strictEqual(result.status, 0, String(result.stderr));
    assert.strictEqual(result.output.length, 3);
    assert.strictEqual(String(result.stderr), 'fds reported\n');
    return JSON.parse(result.stdout);
  }],
  ['execFileSync', 3, async () => {
    // Without a stdio option the child's standard error still reaches ours.
    const write = process.stderr.write;
    let stderr = '';
    process.stderr.write = (chunk) => { stderr += chunk; return true; };
    let stdout;
    try {
      stdout = childProcess.execFileSync(process.execPath, [fdsScript],
        { cwd, env: runAsNode });
    } finally {
      process.stderr.write = write;
    }
    assert.strictEqual(stderr, 'fds reported\n');
    return JSON.parse(stdout);
  }],
];

async function checkNodeChild([what, index, run]) {
  const handler = fs.readlinkSync(`/proc/self/fd/${support.getCrashdumpSignalFD()}`);
  const report = await run();
  assert.strictEqual(report.fd, index, what);
  assert.strictEqual(report.link, handler, what);
  // Not passed on to what the child starts in turn.
  assert.ok(report.closeOnExec, `${what}: inheritable in the child`);
  const grandchild = parseFds(report.grandchild);
  assert.ok(grandchild.size >= 3, `${what}: ${report.grandchild}`);
  assert.ok(![...grandchild.values()].includes(handler), `${what}: in the grandchild`);
  if (index !== 3) assert.notStrictEqual(report.fd3, handler, what);
}

function dumpRecord(text, record) {
  const line = text.split('\n').find((l) => l.startsWith(`${record} `));
  return line === undefined ? undefined : line.slice(record.length + 1);
}

async function crashChild([tag, joins, start]) {
  const before = pendingDumps();
  const end = await start(tag);
  assert.ok(end.signal, `${tag}: the child did not crash (${JSON.stringify(end)})`);
  const added = pendingDumps().filter((name) => !before.includes(name));
  if (!joins) {
    assert.deepStrictEqual(added, [], `${tag}: a child that was not handed the handler`);
    return null;
  }
  assert.strictEqual(added.length, 1, `${tag}: new dumps ${added}`);
  const text = fs.readFileSync(path.join(pending, added[0]), 'latin1');
  assert.strictEqual(dumpRecord(text, 'process-type'), 'node', tag);
  assert.strictEqual(dumpRecord(text, 'pid'), String(end.pid), tag);
  assert.match(dumpRecord(text, 'crash-key crasher') || '',
    new RegExp(` ${tag}$`), `${tag}: its own crash key`);
  return { tag, id: dumpRecord(text, 'id') };
}

function postFor(id) {
  return posts.find((post) => post.body.includes(`\nid ${id}\n`));
}

app.whenReady().then(() => server.listen(0, '127.0.0.1', check(async () => {
  assert.strictEqual(support.getCrashdumpSignalFD(), -1);
  assert.strictEqual(support.getCrashpadHandlerPID(), -1);
  // Before start() nothing is handed over: the child's crash goes nowhere.
  const early = await crashChild(['before-start', false,
    (tag) => exited(childProcess.fork(crasher, [tag], { cwd }))]);
  assert.strictEqual(early, null);

  const { port } = server.address();
  crashReporter.start({
    submitURL: `http://127.0.0.1:${port}/crash`,
    uploadToServer: false,
    // An annotation already given wins over companyName.
    companyName: 'Acme',
    globalExtra: { _companyName: 'Kept Co', _version: '7.7.7' },
  });
  assert.ok(support.getCrashdumpSignalFD() >= 0);
  assert.strictEqual(support.getCrashpadHandlerPID(), process.pid);

  // Only children of this executable get the handler.
  const shell = childProcess.execFileSync('/bin/sh',
    ['-c', 'echo "${CRASHDUMP_SIGNAL_FD-none}|${CRASHPAD_HANDLER_PID-none}"'],
    { env: runAsNode }).toString().trim();
  assert.strictEqual(shell, 'none|none');
  // Nor do they inherit its socket; children run as Node get it where the
  // environment says.
  for (const row of otherPrograms) await checkOtherProgram(row);
  for (const row of nodeChildren) await checkNodeChild(row);

  const dumps = [];
  for (const row of children) {
    const dump = await crashChild(row);
    if (dump) dumps.push(dump);
  }
  assert.strictEqual(posts.length, 0, 'uploaded while uploading was off');

  // Switching uploads on sends what is pending.
  crashReporter.setUploadToServer(true);
  await waitFor('the pending uploads', () => pendingDumps().length === 0);
  // With uploads on, a new crash is sent without anything else asking;
  // it may be gone from the pending directory before the child's exit is
  // seen here.
  const end = await exited(childProcess.fork(crasher, ['after-upload-on'], { cwd }));
  assert.ok(end.signal);
  const lastPost = await waitFor('the last upload',
    () => posts.find((post) => /\ncrash-key crasher \d+ after-upload-on\n/.test(post.body)));
  assert.strictEqual(dumpRecord(lastPost.body, 'process-type'), 'node');
  assert.strictEqual(dumpRecord(lastPost.body, 'pid'), String(end.pid));
  dumps.push({ tag: 'after-upload-on', id: dumpRecord(lastPost.body, 'id') });

  // The uploader lists a report once the server's answer is in, which may
  // be a moment after the server has seen the post.
  const reportIdOf = (id) => `report-${posts.indexOf(postFor(id)) + 1}`;
  const reports = await waitFor('the uploads listed', () => {
    const listed = crashReporter.getUploadedReports();
    return dumps.every(({ id }) => listed.some((report) => report.id === reportIdOf(id))) &&
      listed;
  });
  for (const { tag, id } of dumps) {
    const post = postFor(id);
    assert.ok(post, `${tag}: never posted`);
    assert.strictEqual(`${post.method} ${post.url}`, 'POST /crash', tag);
    const { body } = post;
    assert.ok(body.includes('name="upload_file_minidump"'), tag);
    // The main process's annotations come with every report.
    for (const [name, value] of [['_productName', 'crash-fork-test'],
      ['_companyName', 'Kept Co'], ['_version', '7.7.7']]) {
      assert.ok(body.includes(`name="${name}"\r\n\r\n${value}\r\n`), `${tag}: ${name}`);
    }
    const reportId = `report-${posts.indexOf(post) + 1}`;
    const listed = reports.find((report) => report.id === reportId);
    assert.ok(listed, `${tag}: ${reportId} not listed in ${JSON.stringify(reports)}`);
    assert.ok(listed.date instanceof Date);
  }
  assert.strictEqual(posts.length, dumps.length);
  // The newest of them (upload times have whole seconds, so several may tie).
  const newest = Math.max(...reports.map((report) => report.date.getTime()));
  const last = crashReporter.getLastCrashReport();
  assert.ok(reports.some((report) => report.id === last.id));
  assert.strictEqual(last.date.getTime(), newest);

  server.close();
  fs.rmSync(cwd, { recursive: true, force: true });
  app.quit();
})));
