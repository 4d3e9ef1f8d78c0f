'use strict';

// Notification against a fake freedesktop notification server on a
// private bus, in three runs: a server with actions (what reaches it:
// summary, body, urgency, timeout, image, hints; clicks and dismissals by
// the server becoming events; close() and a second show() closing quietly),
// one without actions (clicks impossible), and none at all ("failed").
// Also the options table and the errors.
const assert = require('node:assert');
const childProcess = require('node:child_process');
const path = require('node:path');
const { app, BrowserWindow, Notification, nativeImage, session } = require('kestrune');
const { failNow } = require('../support/check');

const kFake = path.join(__dirname, '..', 'support', 'fake-notification-server.py');

if (!process.env.FAKE_NOTIFY_BUS) {
  const runs = [
    ['actions', ['--caps', 'actions,append,x-canonical-append,body'], {}],
    ['no-actions', ['--caps', 'body'], {}],
    ['ubuntu-notifier', ['--caps', 'actions,x-canonical-append'],
      { KESTRUNE_USE_UBUNTU_NOTIFIER: '' }],
    ['absent', ['--absent'], {}],
  ];
  let failed = false;
  for (const [name, fakeArgs, env] of runs) {
    const result = childProcess.spawnSync(kFake,
      [...fakeArgs, '--', process.execPath, __dirname], {
        env: { ...process.env, ...env, NOTIFY_SCENARIO: name },
        stdio: ['ignore', 'inherit', 'inherit'],
      });
    if (result.status !== 0) {
      console.error(`scenario ${name} failed (${result.status})`);
      failed = true;
    }
  }
  app.whenReady().then(() => app.exit(failed ? 1 : 0));
  return;
}

const scenario = process.env.NOTIFY_SCENARIO;

function control(method, ...args) {
  return childProcess.execFileSync('dbus-send', [
    `--bus=${process.env.FAKE_NOTIFY_BUS}`, '--print-reply=literal',
    '--dest=org.freedesktop.Notifications', '/org/kestrune/FakeControl',
    `org.kestrune.FakeControl.${method}`, ...args], { encoding: 'utf8' });
}
const serverState = () => JSON.parse(control('State').trim());
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Records a notification's events, in order.
function watch(notification) {
  const events = [];
  for (const name of ['show', 'click', 'close', 'failed', 'action', 'reply']) {
    notification.on(name, (event, ...args) => {
      assert.strictEqual(typeof event.preventDefault, 'function');
      events.push([name, ...args]);
    });
  }
  return events;
}

async function waitFor(condition, what) {
  for (let i = 0; i < 200; i++) {
    // An async condition counts by what it resolves to.
    if (await condition()) return;
    await sleep(20);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Before ready: the class answers, but makes nothing.
assert.strictEqual(typeof Notification.isSupported, 'function');
assert.strictEqual(Notification.isSupported(), true);
assert.throws(() => new Notification({ title: 'early' }), {
  name: 'Error', message: 'Cannot create Notification before app is ready' });

function checkOptions() {
  const table = [
    [[], { title: '', silent: false, hasReply: false, actions: [] }],
    [['just a string'], { title: '', body: '' }],
    [[{ title: 5, body: 'b' }], { title: '', body: 'b' }],
    [[{ silent: 'yes', hasReply: 0 }], { silent: true, hasReply: false }],
    [[{ actions: [{ type: 'button', text: 'A' }, { text: 'no type' }] }],
      { actions: [] }],
    [[{ actions: [{ type: 'button', text: 'A' }] }],
      { actions: [{ text: 'A', type: 'button' }] }],
    [[{ title: 't', subtitle: 's', urgency: 'low', timeoutType: 'never',
      replyPlaceholder: 'r', sound: 'x', closeButtonText: 'c', toastXml: '<x/>' }],
    { title: 't', subtitle: 's', urgency: 'low', timeoutType: 'never',
      replyPlaceholder: 'r', sound: 'x', closeButtonText: 'c', toastXml: '<x/>' }],
  ];
  for (const [args, expected] of table) {
    const n = new Notification(...args);
    for (const [key, value] of Object.entries(expected))
      assert.deepStrictEqual(n[key], value, `${JSON.stringify(args)}: ${key}`);
  }
  const n = new Notification({ title: 'kept' });
  assert.throws(() => { n.title = 5; }, {
    name: 'TypeError', message: /^Error processing argument at index 0, conversion failure from number/ });
  assert.strictEqual(n.title, 'kept');
  n.actions = [{ type: 'button' }];
  const read = n.actions;
  assert.deepStrictEqual(read, [{ text: '', type: 'button' }]);
  assert.deepStrictEqual(Object.keys(read[0]), ['text', 'type']);
  assert.notStrictEqual(n.actions, read);
  n.silent = 'truthy';
  assert.strictEqual(n.silent, true);
  assert.throws(() => Notification.prototype.show.call({}), {
    name: 'TypeError',
    message: 'Illegal invocation: Function must be called on an object of type Notification' });
  assert.ok(n instanceof require('node:events').EventEmitter);
}

async function withActions() {
  const icon = nativeImage.createFromBuffer(Buffer.from(
    'iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAYAAAC56t6BAAAAEUlEQVR4nGP4z8DwH4QZMBgAoXkL9U3EmgcAAAAASUVORK5CYII=',
    'base64'));
  assert.ok(!icon.isEmpty());

  // Shown at once, "show" before show() returns; what reached the server.
  const first = new Notification({ title: 'Hello', body: 'World', urgency: 'critical',
    timeoutType: 'never', icon });
  const events = watch(first);
  first.show();
  assert.deepStrictEqual(events, [['show']]);
  let state = serverState();
  assert.strictEqual(state.notifications.length, 1);
  const shown = state.notifications[0];
  assert.strictEqual(shown.summary, 'Hello');
  assert.strictEqual(shown.body, 'World');
  assert.strictEqual(shown.expireTimeout, 0);
  assert.strictEqual(shown.hints.urgency, 2);
  assert.deepStrictEqual(shown.hints.image, [2, 3]);
  assert.strictEqual(shown.hints.append, 'true');
  assert.strictEqual(shown.hints['x-canonical-append'], undefined);
  assert.strictEqual(shown.hints['desktop-entry'], process.env.CHROME_DESKTOP.replace(/\.desktop$/, ''));
  assert.deepStrictEqual(shown.actions, ['default', 'View']);

  // The user activates it: "click", and no "close" after it.
  control('Click', `uint32:${shown.id}`);
  await waitFor(() => events.length === 2, 'the click');
  control('Dismiss', `uint32:${shown.id}`, 'uint32:2');
  await sleep(100);
  assert.deepStrictEqual(events, [['show'], ['click']]);

  // Urgency and timeout words are exact; the server's dismissal is "close".
  const table = [['Critical', 'Never', 1, -1], ['low', '', 0, -1], ['', 'never', 1, 0]];
  for (const [urgency, timeoutType, wantUrgency, wantTimeout] of table) {
    const n = new Notification({ title: urgency, urgency, timeoutType });
    const seen = watch(n);
    n.show();
    state = serverState();
    const last = state.notifications[state.notifications.length - 1];
    assert.strictEqual(last.hints.urgency, wantUrgency, `urgency ${urgency}`);
    assert.strictEqual(last.expireTimeout, wantTimeout, `timeout ${timeoutType}`);
    assert.strictEqual(last.hints.image, undefined);
    control('Dismiss', `uint32:${last.id}`, 'uint32:1');
    await waitFor(() => seen.length === 2, 'the dismissal');
    assert.deepStrictEqual(seen, [['show'], ['close']]);
  }

  // close() asks the server, and no "close" reaches the object; a second
  // show() closes the first one as quietly and shows anew.
  const twice = new Notification({ title: 'twice' });
  const seen = watch(twice);
  twice.show();
  const firstId = serverState().notifications.at(-1).id;
  twice.show();
  state = serverState();
  assert.ok(state.closeRequests.includes(firstId));
  const secondId = state.notifications.at(-1).id;
  assert.notStrictEqual(secondId, firstId);
  twice.close();
  await sleep(100);
  assert.ok(serverState().closeRequests.includes(secondId));
  assert.deepStrictEqual(seen, [['show'], ['show']]);
  twice.close();  // nothing shown any more: no effect
}

// A page's notifications: permission through the session's handlers,
// shown through the same server, its clicks and closings reaching the page.
async function webNotifications() {
  const win = new BrowserWindow({ show: false, width: 200, height: 100 });
  await win.loadFile(path.join(__dirname, 'pages', 'page.html'));
  const run = (code) => win.webContents.mainFrame.executeJavaScript(code);
  const heard = async () => JSON.parse(await run('JSON.stringify(window.heard)'));
  const checks = [];
  session.defaultSession.setPermissionCheckHandler((contents, permission) => {
    checks.push(permission);
    return permission !== 'notifications' || !global.denyCheck;
  });
  const requests = [];
  session.defaultSession.setPermissionRequestHandler((contents, permission, callback) => {
    requests.push(permission);
    callback(!global.denyRequest);
  });

  assert.strictEqual(await run('Notification.permission'), 'granted');
  assert.ok(checks.includes('notifications'));
  assert.strictEqual(await run('typeof Notification.requestPermission()'), 'object');
  global.denyRequest = true;
  await run('Notification.requestPermission((s) => { window.viaCallback = s; }).then((s) => { window.asked = s; })');
  await waitFor(() => requests.length >= 2, 'the permission requests');
  await sleep(50);
  assert.strictEqual(await run('window.asked'), 'denied');
  assert.strictEqual(await run('window.viaCallback'), 'denied');
  global.denyRequest = false;

  // Shown, clicked; another dismissed by the server; a third closed by
  // the page itself (the server's report of it is the page's "close").
  const before = serverState().notifications.length;
  assert.strictEqual(await run(`show('first', { body: 'from the page', tag: 't1', requireInteraction: true })`),
    'first|from the page|t1|auto|false|true');
  await waitFor(() => serverState().notifications.length === before + 1, 'the page notification');
  let shown = serverState().notifications.at(-1);
  assert.strictEqual(shown.summary, 'first');
  assert.strictEqual(shown.body, 'from the page');
  assert.strictEqual(shown.expireTimeout, 0);
  control('Click', `uint32:${shown.id}`);
  // The server's signals reach the page in their own time: each is heard
  // before the next notification, so that the order below is the page's.
  await waitFor(async () => (await heard()).includes('first:click'), 'the click heard');
  await run(`show('second', {})`);
  await waitFor(() => serverState().notifications.length === before + 2, 'the second');
  shown = serverState().notifications.at(-1);
  assert.strictEqual(shown.expireTimeout, -1);
  control('Dismiss', `uint32:${shown.id}`, 'uint32:2');
  await waitFor(async () => (await heard()).includes('second:close'), 'the dismissal heard');
  await run(`show('third', {})`);
  await waitFor(() => serverState().notifications.length === before + 3, 'the third');
  await run('window.last.close()');
  const third = serverState().notifications.at(-1).id;
  await waitFor(() => serverState().closeRequests.includes(third), 'the close request');
  for (let i = 0; i < 100 && (await heard()).length < 6; i++) await sleep(20);
  assert.deepStrictEqual(await heard(), ['first:show', 'first:click', 'second:show',
    'second:close', 'third:show', 'third:close']);

  // Refused by the request handler: never shown, nothing heard.
  global.denyRequest = true;
  await run(`window.heard = []; show('refused', {})`);
  await sleep(200);
  assert.strictEqual(serverState().notifications.length, before + 3);
  assert.deepStrictEqual(await heard(), []);
  // Denied by the check: "error", and the browser is not asked.
  global.denyCheck = true;
  assert.strictEqual(await run('Notification.permission'), 'denied');
  const asked = requests.length;
  await run(`show('denied', {})`);
  for (let i = 0; i < 50 && (await heard()).length < 1; i++) await sleep(20);
  assert.deepStrictEqual(await heard(), ['denied:error']);
  assert.strictEqual(requests.length, asked);
  global.denyCheck = false;
  global.denyRequest = false;
  // An icon from the page: fetched, decoded and made to fit 256 pixels.
  await run(`show('with icon', { icon: 'icon.png' })`);
  await waitFor(() => serverState().notifications.at(-1).summary === 'with icon', 'the icon one');
  assert.deepStrictEqual(serverState().notifications.at(-1).hints.image, [256, 128]);
  await run(`show('broken icon', { icon: 'missing.png' })`);
  await waitFor(() => serverState().notifications.at(-1).summary === 'broken icon', 'the broken one');
  assert.strictEqual(serverState().notifications.at(-1).hints.image, undefined);
  // A title longer than the browser takes is cut, on a character boundary.
  await run(`show('\u00e9'.repeat(40000), { body: 'long' })`);
  await waitFor(() => serverState().notifications.at(-1).body === 'long', 'the long one');
  const long = serverState().notifications.at(-1).summary;
  assert.strictEqual(long, '\u00e9'.repeat(32768));
  assert.strictEqual(await run('document.title'), 'notifications');
  // Bad options are the page's own errors.
  assert.match(await run(`(() => { try { new Notification('x', { dir: 'up' }); } catch (e) { return e.name + ': ' + e.message; } })()`),
    /^TypeError: .*NotificationDirection/);
  assert.match(await run(`(() => { try { new Notification(); } catch (e) { return e.name; } })()`), /^TypeError$/);
  win.destroy();
}

async function withoutActions() {
  const n = new Notification({ title: 'no actions' });
  const events = watch(n);
  n.show();
  const shown = serverState().notifications.at(-1);
  assert.deepStrictEqual(shown.actions, []);
  if (scenario === 'ubuntu-notifier')
    assert.strictEqual(shown.hints['x-canonical-append'], 'true');
  control('Click', `uint32:${shown.id}`);
  control('Dismiss', `uint32:${shown.id}`, 'uint32:2');
  await waitFor(() => events.length === 2, 'the dismissal');
  assert.deepStrictEqual(events, [['show'], ['close']]);
}

async function absent() {
  // libnotify loads without a server; showing then fails.
  const n = new Notification({ title: 'nobody listens' });
  const events = watch(n);
  n.show();
  assert.deepStrictEqual(events, [['failed', '']]);
  n.close();
}

app.whenReady().then(async () => {
  checkOptions();
  if (scenario === 'actions') {
    await withActions();
    await webNotifications();
  }
  else if (scenario === 'absent') await absent();
  else await withoutActions();
  app.quit();
}).catch(failNow);
