'use strict';

// Tray beside a fake status notifier watcher on a private bus: the item it
// registers (icon pixels, tooltip, status), its dbusmenu (labels, types,
// states) with a click running the item's handler, activation as "click",
// updates signalled, destroy() taking the item off the bus; then without a
// watcher (the GTK status icon road). Also the argument and lifetime
// errors of the class.
const assert = require('node:assert');
const childProcess = require('node:child_process');
const path = require('node:path');
const { promisify } = require('node:util');
const { app, Tray, Menu, nativeImage } = require('kestrune');
const { failNow } = require('../support/check');

const kFake = path.join(__dirname, '..', 'support', 'fake-status-notifier-watcher.py');

if (!process.env.FAKE_TRAY_BUS) {
  let failed = false;
  for (const [name, args] of [['watcher', []], ['absent', ['--absent']]]) {
    const result = childProcess.spawnSync(kFake, [...args, '--', process.execPath, __dirname], {
      env: { ...process.env, TRAY_SCENARIO: name },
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

const execFile = promisify(childProcess.execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Asked without blocking: the fake calls back into this process.
async function control(method, ...args) {
  const { stdout } = await execFile('dbus-send', [
    `--bus=${process.env.FAKE_TRAY_BUS}`, '--print-reply=literal',
    '--dest=org.kestrune.FakeTray', '/org/kestrune/FakeControl',
    `org.kestrune.FakeControl.${method}`, ...args]);
  return JSON.parse(stdout.trim());
}

async function waitFor(condition, what) {
  for (let i = 0; i < 250; i++) {
    const value = await condition();
    if (value) return value;
    await sleep(20);
  }
  throw new Error(`timed out waiting for ${what}`);
}

const kIcon = nativeImage.createFromBuffer(Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAYAAAC56t6BAAAAEUlEQVR4nGP4z8DwH4QZMBgAoXkL9U3EmgcAAAAASUVORK5CYII=',
  'base64'));

assert.throws(() => new Tray(kIcon), {
  name: 'Error', message: 'Cannot create Tray before app is ready' });

function checkErrors() {
  assert.throws(() => new Tray(), { name: 'TypeError', message: 'Insufficient number of arguments.' });
  assert.throws(() => new Tray(5), { name: 'Error', message: 'Argument must be a file path or a NativeImage' });
  assert.throws(() => new Tray('/nonexistent/icon.png'), {
    name: 'Error', message: "Failed to load image from path '/nonexistent/icon.png'" });
  // From a file's path as from an image.
  const file = path.join(require('node:os').tmpdir(), `tray-icon-${process.pid}.png`);
  require('node:fs').writeFileSync(file, kIcon.toPNG());
  const fromPath = new Tray(file);
  fromPath.setImage(file);
  fromPath.destroy();
  require('node:fs').rmSync(file);
  const tray = new Tray(kIcon);
  assert.ok(tray instanceof require('node:events').EventEmitter);
  tray.setTitle('shown nowhere');
  assert.strictEqual(tray.getTitle(), '');
  tray.setIgnoreDoubleClickEvents(true);
  assert.strictEqual(tray.getIgnoreDoubleClickEvents(), false);
  assert.deepStrictEqual(tray.getBounds(), { x: 0, y: 0, width: 0, height: 0 });
  assert.throws(() => tray.displayBalloon({ title: 'only a title' }), {
    name: 'Error', message: "'title' and 'content' must be defined" });
  tray.displayBalloon({ title: 't', content: 'c', iconType: 'no such type' });
  assert.throws(() => tray.setContextMenu(undefined), { name: 'TypeError', message: 'Must pass Menu or null' });
  assert.throws(() => tray.setContextMenu({}), { name: 'TypeError', message: 'Must pass Menu or null' });
  tray.setContextMenu(null);
  assert.throws(() => tray.setImage({}), { name: 'Error', message: 'Argument must be a file path or a NativeImage' });
  tray.popUpContextMenu();
  tray.popUpContextMenu({ x: 1, y: 2 });
  assert.throws(() => tray.popUpContextMenu('nowhere'), { name: 'TypeError' });
  tray.destroy();
  tray.destroy();
  assert.strictEqual(tray.isDestroyed(), true);
  assert.throws(() => tray.setToolTip('x'), { name: 'Error', message: 'Tray is destroyed' });
  assert.throws(() => tray.getBounds(), { name: 'Error', message: 'Tray is destroyed' });
  // Arguments are converted first: a bad one is the conversion's error.
  assert.throws(() => tray.setTitle(5), { name: 'TypeError', message: /conversion failure/ });
  assert.throws(() => Tray.prototype.setToolTip.call({}, 'x'), {
    name: 'TypeError', message: 'Illegal invocation: Function must be called on an object of type Tray' });
}

async function withWatcher() {
  const chosen = [];
  const tray = new Tray(kIcon);
  const clicks = [];
  tray.on('click', (...args) => clicks.push(args));
  tray.setToolTip('Kestrune tray');
  tray.setContextMenu(Menu.buildFromTemplate([
    { label: 'Open', click: () => chosen.push('open') },
    { type: 'separator' },
    { label: 'Muted', type: 'checkbox', checked: true },
    { label: 'Disabled', enabled: false, click: () => chosen.push('disabled') },
  ]));

  const items = await waitFor(async () => {
    const list = await control('Items');
    return list.length ? list : null;
  }, 'the item to register');
  assert.match(items[0].service, /^org\.kde\.StatusNotifierItem-\d+-\d+$/);
  const props = await control('ItemProperties');
  assert.strictEqual(props.Status, 'Active');
  assert.strictEqual(props.Category, 'ApplicationStatus');
  assert.strictEqual(props.ToolTip[2], 'Kestrune tray');
  // 2x3, opaque red, ARGB in network order.
  assert.deepStrictEqual(props.IconPixmap, [[2, 3, [255, 255, 0, 0], 24]]);
  assert.notStrictEqual(props.Menu, '/');

  const layout = await control('MenuLayout');
  const entries = layout.children.map((c) => [c.props.label || c.props.type,
    c.props['toggle-type'] || '', c.props['toggle-state'] ?? '', c.props.enabled ?? true]);
  assert.deepStrictEqual(entries, [['Open', '', '', true], ['separator', '', '', true],
    ['Muted', 'checkmark', 1, true], ['Disabled', '', '', false]]);
  await control('MenuClick', `int32:${layout.children[0].id}`);
  await control('MenuClick', `int32:${layout.children[3].id}`);
  await waitFor(() => chosen.length === 1, 'the menu click');
  await sleep(50);
  assert.deepStrictEqual(chosen, ['open']);

  await control('Activate');
  await waitFor(() => clicks.length === 1, 'the click');
  const [event, bounds, position] = clicks[0];
  assert.deepStrictEqual({ ...event }, { shiftKey: false, ctrlKey: false, altKey: false,
    metaKey: false, triggeredByAccelerator: true });
  assert.deepStrictEqual(bounds, { x: 0, y: 0, width: 0, height: 0 });
  assert.deepStrictEqual(position, { x: 0, y: 0 });

  tray.setImage(kIcon);
  tray.setToolTip('changed');
  await waitFor(async () => {
    const signals = await control('Signals');
    return signals.includes('NewIcon') && signals.includes('NewToolTip');
  }, 'the update signals');
  assert.strictEqual((await control('ItemProperties')).ToolTip[2], 'changed');

  tray.destroy();
  await waitFor(async () => !(await control('Items'))[0].alive, 'the item to leave the bus');
}

async function withoutWatcher() {
  // Nobody takes the item: the GTK status icon shows what was set.
  const tray = new Tray(kIcon);
  tray.setToolTip('gtk');
  tray.setContextMenu(Menu.buildFromTemplate([{ label: 'Quit' }]));
  await sleep(300);
  assert.deepStrictEqual(await control('Items'), []);
  tray.setImage(kIcon);
  tray.setContextMenu(null);
  assert.strictEqual(tray.isDestroyed(), false);
  tray.destroy();
}

app.whenReady().then(async () => {
  checkErrors();
  if (process.env.TRAY_SCENARIO === 'watcher') await withWatcher();
  else await withoutWatcher();
  app.quit();
}).catch(failNow);
