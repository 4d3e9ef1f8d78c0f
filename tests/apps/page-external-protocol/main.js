'use strict';

// A navigation to a scheme nothing loads (mailto:, an application's own)
// loads nothing; once the session grants "openExternal" the desktop's
// handler gets the URL (escaped for it), and it gets nothing when the
// permission is denied. Stand-ins for xdg-open and xdg-email on PATH
// record what they are asked.
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { BrowserWindow, session } = require('kestrune');
const { runWhenReady, waitFor, withTimeout } = require('../support/gui');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'external-'));
const bin = path.join(work, 'bin');
const log = path.join(work, 'log');
fs.mkdirSync(bin);
fs.mkdirSync(log);
for (const tool of ['xdg-open', 'xdg-email']) {
  fs.symlinkSync(path.join(__dirname, '..', 'support', 'fake-tool.sh'), path.join(bin, tool));
}
process.env.PATH = `${bin}:${process.env.PATH}`;
process.env.FAKE_TOOL_LOG = log;

function takeCalls() {
  const calls = fs.readdirSync(log).filter((name) => name.endsWith('.call')).sort().map((name) => {
    const [tool, , , ...args] = fs.readFileSync(path.join(log, name), 'utf8').split('\0').slice(0, -1);
    return { tool, args };
  });
  for (const name of fs.readdirSync(log)) fs.rmSync(path.join(log, name));
  return calls;
}

runWhenReady(async () => {
  const ses = session.fromPartition('external');
  const asked = [];
  let grant = false;
  ses.setPermissionRequestHandler((webContents, permission, callback, details) => {
    asked.push({ permission, url: details.externalURL, same: webContents === win.webContents });
    callback(grant);
  });
  const win = new BrowserWindow({ show: false, webPreferences: { partition: 'external' } });
  const page = path.join(work, 'page.html');
  fs.writeFileSync(page, '<!doctype html><p>page');
  await withTimeout(win.loadFile(page), 'the page');

  // Denied: nothing is opened, and the page stays.
  const target = 'x-kestrune-demo:open "this" {now}|here';
  await assert.rejects(win.loadURL(target), /ERR_(ABORTED|FAILED)/);
  await waitFor(() => asked.length === 1, 'the permission request');
  assert.strictEqual(asked[0].permission, 'openExternal');
  assert.strictEqual(asked[0].same, true);
  const unescaped = asked[0].url;
  assert.match(unescaped, /^x-kestrune-demo:open/);
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert.deepStrictEqual(takeCalls(), []);
  assert.strictEqual(win.webContents.getURL(), `file://${page}`);

  // Granted: the handler gets the escaped URL once; the permission
  // details carried it as it was.
  grant = true;
  await assert.rejects(win.loadURL(target), /ERR_(ABORTED|FAILED)/);
  await waitFor(() => fs.readdirSync(log).some((name) => name.endsWith('.call')), 'the handler');
  await new Promise((resolve) => setTimeout(resolve, 100));
  const calls = takeCalls();
  assert.strictEqual(calls.length, 1);
  assert.strictEqual(calls[0].tool, 'xdg-open');
  const [opened] = calls[0].args;
  assert.doesNotMatch(opened, /["{}| ]/, opened);
  assert.strictEqual(decodeURIComponent(opened), decodeURIComponent(unescaped));
  assert.strictEqual(asked[1].url, unescaped);

  // From the page itself: mailto goes to the mail tool.
  asked.length = 0;
  await win.webContents.mainFrame.executeJavaScript(
    "location.href = 'mailto:someone@example.com?subject=hello%20there'; 1");
  await waitFor(() => fs.readdirSync(log).some((name) => name.endsWith('.call')), 'the mail tool');
  assert.deepStrictEqual(takeCalls(), [{ tool: 'xdg-email', args: ['mailto:someone@example.com?subject=hello%20there'] }]);
  assert.deepStrictEqual(asked.map((a) => [a.permission, a.url]),
    [['openExternal', 'mailto:someone@example.com?subject=hello%20there']]);

  win.destroy();
  fs.rmSync(work, { recursive: true, force: true });
});
