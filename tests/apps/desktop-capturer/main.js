'use strict';

// desktopCapturer.getSources on an X server of the test's own with a
// window manager: windows of another client listed with their titles,
// thumbnails of their pixels and icons; the screen with the display id
// that `screen` gives it; shared and fresh requests; the option errors and
// failed requests that must not answer later ones.
const assert = require('node:assert');
const { execFileSync, spawn } = require('node:child_process');
const path = require('node:path');
const { app, desktopCapturer, screen } = require('kestrune');
const { check, failNow } = require('../support/check');
const { runOnPrivateX } = require('../support/private-x');

// Shows windows with another client; resolves with their ids.
function showWindows(specs) {
  const child = spawn(path.join(__dirname, '..', 'support', 'x-windows.py'), specs,
    { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.stdout.once('data', (data) => resolve(JSON.parse(String(data))));
    child.on('exit', (code) => reject(new Error(`x-windows exited with ${code}`)));
  });
}

// The colour at the middle of an image, as [r, g, b, a].
function middlePixel(image) {
  const { width, height } = image.getSize();
  const bitmap = image.toBitmap();
  const at = (Math.floor(height / 2) * width + Math.floor(width / 2)) * 4;
  return [bitmap[at + 2], bitmap[at + 1], bitmap[at], bitmap[at + 3]];
}

async function child() {
  // A monitor with an EDID block: its display id needs more than 32 bits.
  execFileSync(path.join(__dirname, '..', 'support', 'x-edid.py'), ['Test Panel']);
  const [red, blue] = await showWindows([
    '400x200+50+60:ff0000:Fenêtre rouge ✓:icon',
    '120x300+600+100:0000ff:blue',
  ]);
  await app.whenReady();

  // Option errors.
  for (const options of [undefined, {}, { types: 'window' }, { types: null }]) {
    await assert.rejects(desktopCapturer.getSources(options),
      { name: 'Error', message: 'Invalid options' });
  }
  // A thumbnail size that does not convert fails the request, and the
  // failed request does not answer the same request made after it.
  const badSize = { types: ['window'], thumbnailSize: { width: 10 } };
  const failed = desktopCapturer.getSources(badSize);
  const again = desktopCapturer.getSources(badSize);
  assert.notStrictEqual(again, failed);
  for (const request of [failed, again]) {
    await assert.rejects(request, (error) => error instanceof TypeError &&
      /^Error processing argument at index 2/.test(error.message));
  }
  // No types: no sources, and nothing left running either.
  const none = desktopCapturer.getSources({ types: [] });
  assert.deepStrictEqual(await none, []);
  assert.notStrictEqual(desktopCapturer.getSources({ types: [] }), none);

  // Equal options share the running request; later ones start anew.
  const both = desktopCapturer.getSources({ types: ['screen', 'window'] });
  assert.strictEqual(desktopCapturer.getSources({ types: ['window', 'screen'] }), both);
  assert.notStrictEqual(desktopCapturer.getSources({
    types: ['window', 'screen'], thumbnailSize: { height: 150, width: 150 },
  }), both);
  const sources = await both;
  assert.notStrictEqual(desktopCapturer.getSources({ types: ['screen', 'window'] }), both);

  check(() => {
    const windows = sources.filter((source) => source.id.startsWith('window:'));
    const screens = sources.filter((source) => source.id.startsWith('screen:'));
    // Each list's sources stay together, windows in the window manager's
    // order.
    assert.strictEqual(sources.length, windows.length + screens.length);
    assert.ok(sources.slice(0, windows.length).every((s) => windows.includes(s)) ||
      sources.slice(screens.length).every((s) => windows.includes(s)));
    assert.deepStrictEqual(windows.map((source) => source.id),
      [`window:${red}:0`, `window:${blue}:0`]);
    assert.deepStrictEqual(windows.map((source) => source.name), ['Fenêtre rouge ✓', 'blue']);
    for (const source of sources) {
      assert.deepStrictEqual(Object.keys(source),
        ['name', 'id', 'thumbnail', 'display_id', 'appIcon']);
      assert.strictEqual(source.appIcon, null);
    }
    // Thumbnails fit the default 150 by 150, keeping the aspect, and show
    // the windows' pixels.
    assert.deepStrictEqual(windows[0].thumbnail.getSize(), { width: 150, height: 75 });
    assert.deepStrictEqual(middlePixel(windows[0].thumbnail), [255, 0, 0, 255]);
    assert.deepStrictEqual(windows[1].thumbnail.getSize(), { width: 60, height: 150 });
    assert.deepStrictEqual(middlePixel(windows[1].thumbnail), [0, 0, 255, 255]);
    assert.deepStrictEqual(windows.map((source) => source.display_id), ['', '']);

    assert.strictEqual(screens.length, 1);
    assert.match(screens[0].id, /^screen:[1-9]\d*:0$/);
    assert.strictEqual(screens[0].name, 'Entire Screen');
    const { id: displayId, label } = screen.getPrimaryDisplay();
    assert.strictEqual(label, 'Test Panel');
    assert.ok(displayId > 2 ** 32 && Number.isSafeInteger(displayId), String(displayId));
    assert.strictEqual(screens[0].display_id, String(displayId));
    assert.deepStrictEqual(screens[0].thumbnail.getSize(), { width: 150, height: 120 });
    // The red window, seen on the screen's thumbnail (at 50+200, 60+100
    // of 1280 by 1024, framed by the window manager).
    const bitmap = screens[0].thumbnail.toBitmap();
    const at = (Math.round(160 * 120 / 1024) * 150 + Math.round(250 * 150 / 1280)) * 4;
    assert.deepStrictEqual([...bitmap.subarray(at, at + 4)], [0, 0, 255, 255]);
  })();

  // Icons on request: the largest one of each window's icons.
  const withIcons = await desktopCapturer.getSources({
    types: ['window'], fetchWindowIcons: true, thumbnailSize: { width: 40, height: 40 },
  });
  check(() => {
    assert.deepStrictEqual(withIcons.map((source) => source.id),
      [`window:${red}:0`, `window:${blue}:0`]);
    assert.deepStrictEqual(withIcons[0].appIcon.getSize(), { width: 32, height: 32 });
    assert.deepStrictEqual(middlePixel(withIcons[0].appIcon), [0, 255, 0, 255]);
    // The window manager gives the other window an icon of its own.
    assert.ok(!withIcons[1].appIcon.isEmpty());
    assert.notDeepStrictEqual(withIcons[1].appIcon.toBitmap(), withIcons[0].appIcon.toBitmap());
    assert.deepStrictEqual(withIcons[0].thumbnail.getSize(), { width: 40, height: 20 });
  })();

  // No thumbnails for an empty size.
  const bare = await desktopCapturer.getSources({
    types: ['screen'], thumbnailSize: { width: 0, height: 100 }, fetchWindowIcons: true,
  });
  check(() => {
    assert.strictEqual(bare.length, 1);
    assert.strictEqual(bare[0].thumbnail.isEmpty(), true);
    assert.strictEqual(bare[0].appIcon, null);
  })();
}

runOnPrivateX(app, __dirname, child, failNow, { windowManager: true });
