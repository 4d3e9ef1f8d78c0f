'use strict';

// Renderer and utility processes join the main process's crash reporting
// once crashReporter.start() ran: they are started with the handler's pid
// and its socket (and nothing else of the main process's), their crashes
// land in the main process's crash-dumps directory under their own process
// type, and with uploading on they reach the submit URL. Children started
// before that get neither, and their crashes leave no dump.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { app, BrowserWindow, crashReporter, utilityProcess } = require('kestrune');
const { runWhenReady, nextEvent, withTimeout, waitFor } = require('../support/gui');
const { createCrashServer } = require('../support/crash-server');

const crashpad = path.join(app.commandLine.getSwitchValue('user-data-dir'), 'Crashpad');
const support = process._linkedBinding('kestrune_common_crashpad_support');
const { server, posts } = createCrashServer((n) => `report-${n}`);

function dumpRecord(text, record) {
  const line = text.split('\n').find((l) => l.startsWith(`${record} `));
  return line === undefined ? undefined : line.slice(record.length + 1);
}

// The dumps of process `pid` in the database, pending or uploaded.
function dumpsOf(pid) {
  const found = [];
  for (const dir of ['pending', 'completed']) {
    const full = path.join(crashpad, dir);
    if (!fs.existsSync(full)) continue;
    for (const name of fs.readdirSync(full).filter((n) => n.endsWith('.dmp'))) {
      let text;
      try {
        text = fs.readFileSync(path.join(full, name), 'latin1');
      } catch {
        continue; // Moved by the uploader meanwhile.
      }
      if (dumpRecord(text, 'pid') === String(pid)) found.push(text);
    }
  }
  return found;
}

// The sockets this process holds, as links ("socket:[inode]").
function ownSockets() {
  const links = new Set();
  for (const name of fs.readdirSync('/proc/self/fd')) {
    try {
      const link = fs.readlinkSync(`/proc/self/fd/${name}`);
      if (link.startsWith('socket:')) links.add(link);
    } catch {}
  }
  return links;
}

// Each kind starts a child that reports itself; `crash` makes it crash and
// resolves once the main process has seen it go.
const kinds = [
  ['renderer', async () => {
    const win = new BrowserWindow({
      show: false, webPreferences: { nodeIntegration: true, contextIsolation: false },
    });
    const contents = win.webContents;
    const reported = nextEvent(contents.ipc, 'report');
    await withTimeout(win.loadFile(path.join(__dirname, 'page.html')), 'the page');
    const [, report] = await withTimeout(reported, 'the page report');
    assert.strictEqual(report.pid, contents.getOSProcessId());
    // What the page's own process object sees.
    report.visible = report.argv;
    const crash = async () => {
      const gone = nextEvent(contents, 'render-process-gone');
      contents.send('crash');
      const [, details] = await withTimeout(gone, 'render-process-gone');
      assert.strictEqual(details.reason, 'crashed');
      win.destroy();
    };
    return { report, crash };
  }],
  ['utility', async () => {
    const child = utilityProcess.fork(path.join(__dirname, 'child.js'));
    const [report] = await withTimeout(nextEvent(child, 'message'), 'the utility report');
    assert.strictEqual(report.pid, child.pid);
    report.visible = report.cmdline;
    const crash = async () => {
      const gone = new Promise((resolve) => app.on('child-process-gone', function listener(e, details) {
        if (details.type !== 'Utility') return;
        app.removeListener('child-process-gone', listener);
        resolve(details);
      }));
      const exited = nextEvent(child, 'exit');
      child.postMessage('crash');
      await withTimeout(exited, 'the utility exit');
      const details = await withTimeout(gone, 'child-process-gone');
      assert.strictEqual(details.reason, 'crashed');
    };
    return { report, crash };
  }],
];

function sharedFiles(report) {
  const prefix = '--shared-files=';
  const value = report.cmdline.find((arg) => arg.startsWith(prefix));
  return value === undefined ? undefined : value.slice(prefix.length);
}

async function childBeforeStart([type, start]) {
  const { report, crash } = await start();
  assert.ok(!report.visible.some((arg) => arg.startsWith('--crashpad-handler-pid')),
    `${type}: ${report.visible}`);
  assert.strictEqual(sharedFiles(report), undefined, type);
  await crash();
  assert.deepStrictEqual(dumpsOf(report.pid), [], `${type}: dumped before start()`);
}

async function childAfterStart([type, start], handler) {
  const { report, crash } = await start();
  assert.ok(report.visible.includes(`--crashpad-handler-pid=${process.pid}`),
    `${type}: ${report.visible}`);
  // The handler's socket, at the descriptor the switch names.
  const match = /^0:(\d+)$/.exec(sharedFiles(report) || '');
  assert.ok(match, `${type}: ${report.cmdline}`);
  assert.strictEqual(report.fds[match[1]], handler, `${type}: ${JSON.stringify(report.fds)}`);
  // It is the only socket the child shares with this process.
  const here = ownSockets();
  const shared = Object.entries(report.fds).filter(([fd, link]) => fd > 2 && here.has(link));
  assert.deepStrictEqual(shared, [[match[1], handler]], type);
  // Through it the child got hold of this process's pending directory.
  assert.ok(Object.values(report.fds).includes(fs.realpathSync(path.join(crashpad, 'pending'))),
    `${type}: ${JSON.stringify(report.fds)}`);

  await crash();
  const [dump] = dumpsOf(report.pid);
  assert.ok(dump, `${type}: no dump of pid ${report.pid}`);
  assert.strictEqual(dumpRecord(dump, 'process-type'), type);
  assert.strictEqual(dumpRecord(dump, 'signal'), '4 SIGILL');
  const id = dumpRecord(dump, 'id');
  // Uploading is on: the child's word makes the main process send it.
  await waitFor(() => posts.some((post) => post.body.includes(`\nid ${id}\n`)),
    `the upload of the ${type} dump`);
  const post = posts.find((p) => p.body.includes(`\nid ${id}\n`));
  assert.strictEqual(`${post.method} ${post.url}`, 'POST /crash');
  assert.strictEqual(dumpRecord(post.body, 'process-type'), type);
  assert.ok(post.body.includes('name="_productName"\r\n\r\ncrash-children-test\r\n'), type);
}

runWhenReady(async () => {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  assert.strictEqual(support.getCrashdumpSignalFD(), -1);

  // Reporting is off: no child gets the switch, none leaves a dump.
  for (const kind of kinds) await childBeforeStart(kind);
  // The GPU process starts with the main process, before any start().
  const gpuEntry = () => app.getAppMetrics().find((entry) => entry.type === 'GPU');
  await waitFor(gpuEntry, 'the GPU process');
  const gpuCmdline = fs.readFileSync(`/proc/${gpuEntry().pid}/cmdline`, 'latin1');
  assert.ok(gpuCmdline.includes('--type=gpu-process'), gpuCmdline);
  assert.ok(!/crashpad-handler-pid|shared-files/.test(gpuCmdline), gpuCmdline);

  crashReporter.start({
    submitURL: `http://127.0.0.1:${server.address().port}/crash`,
    uploadToServer: true,
  });
  const handler = fs.readlinkSync(`/proc/self/fd/${support.getCrashdumpSignalFD()}`);
  assert.match(handler, /^socket:/);
  for (const kind of kinds) await childAfterStart(kind, handler);
  // Nothing else was sent.
  assert.strictEqual(posts.length, kinds.length);
  server.close();
});
