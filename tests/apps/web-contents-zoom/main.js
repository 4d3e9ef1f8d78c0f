'use strict';

// Page zoom from scripts: the factor and level methods and properties with
// their errors, the menu's zoom roles, one level for every page of a host,
// a page's default factor, the zoomed page drawn larger in its window, and
// the host's level kept in the Preferences file for the next run.
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const url = require('node:url');
const { app, webContents, BrowserWindow, MenuItem } = require('kestrune');
const { runWhenReady } = require('../support/gui');
const { failNow } = require('../support/check');
const { expectPixels } = require('../support/pixels');

const box = path.join(__dirname, 'box.html');
const other = path.join(__dirname, 'other.html');
const role = (process.argv.find((a) => a.startsWith('--role=')) || '').slice(7);
const near = (a, b) => Math.abs(a - b) < 1e-6;
const fileUrl = (file) => url.pathToFileURL(file).href;
const level = (factor) => Math.log(factor) / Math.log(1.2);
const FACTOR_ERROR = { name: 'Error', message: "'zoomFactor' must be a double greater than 0.0" };

async function loadedPage(file, options) {
  const contents = webContents.create(options);
  await contents.loadFile(file);
  return contents;
}

// Runs this application again on `userData` in the role `name`; resolves
// with its last output line, parsed.
function run(name, userData) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath,
      [`--user-data-dir=${userData}`, __dirname, `--role=${name}`],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    child.on('error', reject);
    child.on('exit', (code) => {
      if (code !== 0) reject(new Error(`the ${name} run exited with ${code}`));
      else resolve(JSON.parse(out.trim().split('\n').pop()));
    });
  });
}

if (role === 'first') {
  runWhenReady(async () => {
    await main();
    console.log(JSON.stringify({ done: true }));
  });
} else if (role === 'again') {
  // The next run on the same user data: the hosts' levels are back.
  app.whenReady().then(async () => {
    const again = await loadedPage(box);
    const unzoomed = await loadedPage(other);
    console.log(JSON.stringify({ box: again.getZoomLevel(), other: unzoomed.getZoomLevel() }));
    app.exit(0);
  }).catch(failNow);
} else {
  // Two runs of the application on one user-data directory; the levels
  // are in its Preferences file between them.
  runWhenReady(async () => {
    const userData = path.join(app.getPath('userData'), 'runs');
    fs.mkdirSync(userData, { recursive: true });
    assert.deepStrictEqual(await run('first', userData), { done: true });
    const prefs = JSON.parse(fs.readFileSync(path.join(userData, 'Preferences'), 'utf8'));
    const stored = Object.values(prefs.partition.per_host_zoom_levels);
    assert.strictEqual(stored.length, 1, JSON.stringify(prefs));
    assert.deepStrictEqual(Object.keys(stored[0]).sort(), [fileUrl(box), fileUrl(other)]);
    assert.strictEqual(stored[0][fileUrl(box)], 1);
    assert.ok(near(stored[0][fileUrl(other)], level(2)), JSON.stringify(stored));
    const seen = await run('again', userData);
    assert.ok(near(seen.box, 1) && near(seen.other, level(2)), JSON.stringify(seen));
  });
}

async function main() {
  // Before any load a page has no host to keep a level for.
  const blank = webContents.create();
  blank.setZoomLevel(3);
  assert.strictEqual(blank.getZoomLevel(), 0);
  blank.destroy();

  const page = await loadedPage(box);
  const rows = [
    // [what, act(page), expected [level, factor]]
    ['starts at the default', () => {}, [0, 1]],
    ['setZoomFactor(1.2) is level 1', (p) => p.setZoomFactor(1.2), [1, 1.2]],
    ['setZoomLevel(2) is factor 1.44', (p) => p.setZoomLevel(2), [2, 1.44]],
    ['zoomFactor property', (p) => { p.zoomFactor = 2; }, [level(2), 2]],
    ['zoomLevel property', (p) => { p.zoomLevel = -1; }, [-1, 1 / 1.2]],
    ['the smallest factor', (p) => p.setZoomFactor(Number.EPSILON), [level(Number.EPSILON), Number.EPSILON]],
    ['a level that is no number changes nothing', (p) => { p.setZoomLevel(1); p.setZoomLevel(NaN); p.zoomLevel = Infinity; }, [1, 1.2]],
    ['zoomIn role', (p) => new MenuItem({ role: 'zoomIn' }).click({}, null, p), [1.5, 1.2 ** 1.5]],
    ['zoomOut role', (p) => new MenuItem({ role: 'zoomOut' }).click({}, null, p), [1, 1.2]],
    ['resetZoom role', (p) => new MenuItem({ role: 'resetZoom' }).click({}, null, p), [0, 1]],
  ];
  for (const [what, act, [expectedLevel, expectedFactor]] of rows) {
    act(page);
    const seen = [page.getZoomLevel(), page.getZoomFactor(), page.zoomLevel, page.zoomFactor];
    assert.ok(near(seen[0], expectedLevel) && near(seen[2], expectedLevel) &&
      near(seen[1], expectedFactor) && near(seen[3], expectedFactor),
    `${what}: saw ${seen}, expected level ${expectedLevel}, factor ${expectedFactor}`);
  }
  for (const bad of [0, -1, NaN, Infinity, Number.EPSILON / 2]) {
    assert.throws(() => page.setZoomFactor(bad), FACTOR_ERROR, `setZoomFactor(${bad})`);
    assert.throws(() => { page.zoomFactor = bad; }, FACTOR_ERROR, `zoomFactor = ${bad}`);
  }
  assert.throws(() => page.setZoomFactor('2'), { name: 'TypeError', message: /^Error processing argument at index 0/ });
  assert.throws(() => page.setZoomLevel(), { name: 'TypeError', message: /^Insufficient number of arguments/ });
  assert.strictEqual(page.getZoomLevel(), 0);

  // A level is its host's: another page of the same file shows it, a page
  // of another file does not.
  page.setZoomFactor(1.2);
  const sibling = await loadedPage(box);
  const stranger = await loadedPage(other);
  assert.ok(near(sibling.getZoomLevel(), 1), `sibling at ${sibling.getZoomLevel()}`);
  assert.strictEqual(stranger.getZoomLevel(), 0);

  // A page's own default factor applies to what it loads, unless the host
  // has a level of its own.
  const defaulted = await loadedPage(other, { zoomFactor: 2 });
  assert.ok(near(defaulted.getZoomFactor(), 2), `defaulted at ${defaulted.getZoomFactor()}`);
  await defaulted.loadFile(box);
  assert.ok(near(defaulted.getZoomLevel(), 1), `defaulted box at ${defaulted.getZoomLevel()}`);
  // The default factor became other.html's level for every page of it.
  assert.ok(near(stranger.getZoomLevel(), level(2)), `stranger at ${stranger.getZoomLevel()}`);
  for (const p of [sibling, stranger, defaulted]) p.destroy();

  // In a window the zoomed page is drawn twice as large.
  const win = new BrowserWindow({ show: false, width: 400, height: 300, useContentSize: true });
  win.removeMenu();
  await win.webContents.loadFile(box);
  win.show();
  const RED = [255, 0, 0];
  const WHITE = [255, 255, 255];
  win.webContents.setZoomFactor(1);
  await expectPixels(win, 'zoom-1', [[90, 40], [150, 40], [90, 80]], [RED, WHITE, WHITE]);
  win.webContents.setZoomFactor(2);
  await expectPixels(win, 'zoom-2', [[90, 40], [150, 40], [190, 90]], [RED, RED, RED]);
  win.destroy();

  // What the next run should find: the box file at level 1, the other
  // file at the level its default factor gave it.
  page.setZoomFactor(1.2);
}
