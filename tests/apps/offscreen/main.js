'use strict';

// Pages rendered without a window: their frames (compared with what a
// window shows of the same page), frame rate, painting on and off,
// invalidation, resizing and the rectangles that changed; capture, frame
// subscription, and input sent from script reaching the page's handlers
// as real input does, offscreen and in a window. On a display of its own:
// the screen it compares frames with shows no other test's windows.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, nativeImage } = require('kestrune');
const { sleep, waitFor, withTimeout, runWhenReady } = require('../support/gui');
const { grab, expectPixels } = require('../support/pixels');

const page = (name) => path.join(__dirname, 'pages', name);
const WIDTH = 320;
const HEIGHT = 240;
const RED = [0xcc, 0x33, 0x22];
const GREEN = [0x22, 0xaa, 0x44];
const BLUE = [0x22, 0x55, 0xcc];
const WHITE = [255, 255, 255];

// [r, g, b] of a native image's pixel (its bitmap is B, G, R, A).
function rgbAt(image, x, y) {
  const { width } = image.getSize();
  const bitmap = image.toBitmap();
  const i = (y * width + x) * 4;
  return [bitmap[i + 2], bitmap[i + 1], bitmap[i]];
}

const near = (a, b, tolerance = 8) => a.every((c, i) => Math.abs(c - b[i]) <= tolerance);

// Points every few pixels over the page, text included.
const GRID = [];
for (let y = 2; y < HEIGHT; y += 6) {
  for (let x = 3; x < WIDTH; x += 7) GRID.push([x, y]);
}

function offscreenWindow(options = {}) {
  return new BrowserWindow({
    show: false, width: WIDTH, height: HEIGHT, ...options,
    webPreferences: { offscreen: true, ...(options.webPreferences || {}) },
  });
}

// Resolves with [rect, image] of the first "paint" for which `accept` holds.
function paintWhere(contents, accept, what) {
  return withTimeout(new Promise((resolve) => {
    const listener = (event, rect, image) => {
      if (!accept(rect, image)) return;
      contents.removeListener('paint', listener);
      resolve([rect, image]);
    };
    contents.on('paint', listener);
  }), what);
}

// "paint" events of `contents` during `ms`.
async function countPaints(contents, ms) {
  let count = 0;
  const listener = () => count++;
  contents.on('paint', listener);
  await sleep(ms);
  contents.removeListener('paint', listener);
  return count;
}

async function framesMatchTheWindow() {
  // The page in a window, as the screen shows it.
  const shown = new BrowserWindow({ show: false, x: 30, y: 30, width: WIDTH, height: HEIGHT, useContentSize: true });
  shown.removeMenu();
  shown.once('ready-to-show', () => shown.show());
  await withTimeout(shown.loadFile(page('boxes.html')), 'boxes.html in a window');
  await waitFor(() => shown.isVisible(), 'the window shown');
  await expectPixels(shown, 'offscreen-window', [[40, 30], [130, 50], [230, 140]], [RED, GREEN, BLUE]);
  const screen = grab(shown, 'offscreen-window', GRID);

  // The same page offscreen: its frame shows what the window shows.
  const offscreen = offscreenWindow();
  const painted = paintWhere(offscreen.webContents,
    (rect, image) => near(rgbAt(image, 40, 30), RED), 'a frame of boxes.html');
  await withTimeout(offscreen.loadFile(page('boxes.html')), 'boxes.html offscreen');
  const [rect, frame] = await painted;
  assert.deepStrictEqual(frame.getSize(), { width: WIDTH, height: HEIGHT });
  assert.ok(rect.width > 0 && rect.x + rect.width <= WIDTH && rect.y + rect.height <= HEIGHT, JSON.stringify(rect));
  const differing = (image) => GRID.filter(([x, y], i) => !near(rgbAt(image, x, y), screen[i]))
    .map(([x, y]) => `${x},${y}`);
  assert.deepStrictEqual(differing(frame), [], 'offscreen frame against the window');

  // capturePage of the window's page and of the offscreen page.
  const windowCapture = await shown.capturePage();
  assert.deepStrictEqual(windowCapture.getSize(), { width: WIDTH, height: HEIGHT });
  assert.deepStrictEqual(differing(windowCapture), [], 'capturePage against the window');
  assert.deepStrictEqual(differing(await offscreen.webContents.capturePage()), [],
    'offscreen capturePage against the window');
  assert.strictEqual(shown.webContents.isBeingCaptured(), false);

  // A part of the page: the green box and nothing around it.
  const part = await shown.webContents.capturePage({ x: 100, y: 30, width: 60, height: 40 });
  assert.deepStrictEqual(part.getSize(), { width: 60, height: 40 });
  for (const [x, y] of [[0, 0], [59, 0], [0, 39], [59, 39], [30, 20]])
    assert.deepStrictEqual(rgbAt(part, x, y), GREEN, `part at ${x},${y}`);
  // Options alone are not a rectangle: the whole page.
  const whole = await shown.webContents.capturePage({ stayHidden: true });
  assert.deepStrictEqual(whole.getSize(), { width: WIDTH, height: HEIGHT });
  const [hidden, awake] = await Promise.all([
    shown.webContents.capturePage(undefined, { stayHidden: true }),
    shown.webContents.capturePage({ x: 200, y: 120, width: 60, height: 40 }, { stayAwake: true }),
  ]);
  assert.deepStrictEqual(hidden.getSize(), { width: WIDTH, height: HEIGHT });
  assert.deepStrictEqual(rgbAt(awake, 30, 20), BLUE);
  shown.destroy();
  offscreen.destroy();
}

async function frameRateAndPainting() {
  const win = offscreenWindow({ width: 1024, height: 768 });
  const contents = win.webContents;
  assert.strictEqual(contents.isOffscreen(), true);
  assert.strictEqual(contents.getFrameRate(), 60);
  assert.strictEqual(contents.isPainting(), true);
  for (const [asked, got] of [[500, 240], [241, 240], [0, 1], [-3, 1], [30, 30], [60, 60]]) {
    contents.setFrameRate(asked);
    assert.strictEqual(contents.getFrameRate(), got, `setFrameRate(${asked})`);
  }
  const first = paintWhere(contents, () => true, 'the animated page painted');
  await withTimeout(win.loadFile(page('animated.html')), 'animated.html offscreen');
  await first;

  // Every frame of the animation differs: about as many frames as the
  // rate (loose bounds for a loaded machine).
  const at60 = await countPaints(contents, 1000);
  assert.ok(at60 >= 25 && at60 <= 70, `60 per second asked, ${at60} painted`);
  contents.setFrameRate(10);
  await sleep(150);
  const at10 = await countPaints(contents, 1000);
  assert.ok(at10 >= 4 && at10 <= 13, `10 per second asked, ${at10} painted`);
  contents.setFrameRate(60);

  // The mover changes only its strip of the frame.
  const [moved] = await paintWhere(contents, (rect) => rect.width < 1024, 'a partial frame');
  assert.ok(moved.y >= 20 && moved.y + moved.height <= 60 && moved.width <= 50, JSON.stringify(moved));

  contents.stopPainting();
  assert.strictEqual(contents.isPainting(), false);
  await sleep(100);
  assert.strictEqual(await countPaints(contents, 400), 0, 'paints while painting is off');
  // Resumed: the page as it is now, whole.
  const resumed = paintWhere(contents, () => true, 'a frame after painting resumed');
  contents.startPainting();
  assert.strictEqual(contents.isPainting(), true);
  const [rect] = await resumed;
  assert.deepStrictEqual(rect, { x: 0, y: 0, width: 1024, height: 768 });
  win.destroy();
}

async function invalidateResizeAndDamage() {
  const win = offscreenWindow();
  const contents = win.webContents;
  const first = paintWhere(contents, (rect, image) => near(rgbAt(image, 40, 30), RED), 'boxes painted');
  await withTimeout(win.loadFile(page('boxes.html')), 'boxes.html offscreen');
  await first;
  await sleep(100);

  // Nothing changes, nothing paints; invalidate() repaints all of it.
  assert.strictEqual(await countPaints(contents, 300), 0, 'paints of a page that does not change');
  const again = paintWhere(contents, () => true, 'the invalidated frame');
  contents.invalidate();
  const [rect, image] = await again;
  assert.deepStrictEqual(rect, { x: 0, y: 0, width: WIDTH, height: HEIGHT });
  assert.deepStrictEqual(rgbAt(image, 230, 140), BLUE);

  // One box changes colour: that box is what changed.
  const recoloured = paintWhere(contents, () => true, 'the recoloured box');
  await contents.executeJavaScript("document.getElementById('green').style.background = '#2255cc'");
  const [damage, after] = await recoloured;
  assert.deepStrictEqual(damage, { x: 100, y: 30, width: 60, height: 40 });
  assert.deepStrictEqual(rgbAt(after, 130, 50), BLUE);
  assert.deepStrictEqual(rgbAt(after, 40, 30), RED);

  // Resizing the window resizes the frames, and the page lays out in it.
  const bigger = paintWhere(contents, (r, img) => img.getSize().width === 400, 'a frame at the new size');
  win.setSize(400, 300);
  const [, resized] = await bigger;
  assert.deepStrictEqual(resized.getSize(), { width: 400, height: 300 });
  assert.deepStrictEqual(await contents.executeJavaScript('[innerWidth, innerHeight]'), [400, 300]);
  win.destroy();
}

// Input from sendInputEvent, as the page's handlers see it.
async function input(offscreen) {
  const win = offscreen ? offscreenWindow() :
    new BrowserWindow({ show: true, x: 60, y: 60, width: WIDTH, height: HEIGHT, useContentSize: true });
  const contents = win.webContents;
  await withTimeout(win.loadFile(page('input.html')), 'input.html');
  // Until the first frame there is nothing to capture.
  await waitFor(() => contents.capturePage().then((image) => !image.isEmpty(), () => false),
    'the input page painted');
  const seen = async () => contents.executeJavaScript('window.seen.splice(0)');
  const send = (events) => events.forEach((event) => contents.sendInputEvent(event));
  const kind = offscreen ? 'offscreen' : 'window';

  const cases = [
    {
      what: 'a left click',
      events: [{ type: 'mouseMove', x: 50, y: 40 },
        { type: 'mouseDown', x: 50, y: 40, button: 'left', clickCount: 1, modifiers: ['leftButtonDown'] },
        { type: 'mouseUp', x: 50, y: 40, button: 'left', clickCount: 1 }],
      expect: [{ type: 'mouseenter' }, { type: 'mousemove', x: 50, y: 40, buttons: 0 },
        { type: 'mousedown', button: 0, buttons: 1, detail: 1, x: 50, y: 40 },
        { type: 'mouseup', button: 0, buttons: 0, detail: 1 }, { type: 'click', button: 0, detail: 1 }],
    },
    {
      what: 'a double click',
      events: [{ type: 'mouseDown', x: 60, y: 50, button: 'left', clickCount: 1 },
        { type: 'mouseUp', x: 60, y: 50, button: 'left', clickCount: 1 },
        { type: 'mouseDown', x: 60, y: 50, button: 'left', clickCount: 2 },
        { type: 'mouseUp', x: 60, y: 50, button: 'left', clickCount: 2 }],
      expect: [{ type: 'mousedown', detail: 1 }, { type: 'mouseup' }, { type: 'click', detail: 1 },
        { type: 'mousedown', detail: 2 }, { type: 'mouseup', detail: 2 }, { type: 'click', detail: 2 },
        { type: 'dblclick' }],
    },
    {
      what: 'a shift-click with the middle button',
      events: [{ type: 'mouseDown', x: 30, y: 30, button: 'middle', modifiers: ['shift'] },
        { type: 'mouseUp', x: 30, y: 30, button: 'middle', modifiers: ['shift'] }],
      expect: [{ type: 'mousedown', button: 1, shift: true }, { type: 'mouseup', button: 1, shift: true }],
    },
    {
      what: 'a right click',
      events: [{ type: 'mouseDown', x: 40, y: 40, button: 'right' }, { type: 'mouseUp', x: 40, y: 40, button: 'right' }],
      expect: [{ type: 'mousedown', button: 2 }, { type: 'contextmenu', button: 2 }, { type: 'mouseup', button: 2 }],
    },
    {
      what: 'the pointer moving out and in',
      events: [{ type: 'mouseMove', x: 5, y: 5 }, { type: 'mouseEnter', x: 30, y: 30 },
        { type: 'mouseMove', x: 35, y: 32, modifiers: ['control'] }],
      expect: [{ type: 'mouseleave' }, { type: 'mouseenter' }, { type: 'mousemove', x: 30, y: 30 },
        { type: 'mousemove', x: 35, y: 32, ctrl: true }],
    },
    {
      what: 'the wheel turned down',
      events: [{ type: 'mouseWheel', x: 50, y: 40, deltaX: 0, deltaY: -120, wheelTicksY: -1, canScroll: true }],
      expect: [{ type: 'wheel', deltaX: 0, deltaY: 120 }],
    },
  ];
  for (const { what, events, expect } of cases) {
    send(events);
    let got = [];
    await waitFor(async () => {
      got = got.concat(await seen());
      return got.length >= expect.length;
    }, `${kind}: ${what}`);
    await sleep(50);
    got = got.concat(await seen());
    const shown = JSON.stringify(got);
    assert.strictEqual(got.length, expect.length, `${kind}: ${what}: ${shown}`);
    expect.forEach((fields, i) => {
      for (const [key, value] of Object.entries(fields))
        assert.ok(got[i][key] === value, `${kind}: ${what}: ${key} of event ${i}: ${shown}`);
    });
  }
  // The wheel scrolled the page.
  await waitFor(async () => (await contents.executeJavaScript('scrollY')) > 0, `${kind}: the page scrolled`);
  await contents.executeJavaScript('scrollTo(0, 0)');

  // Typing into the field, focused by a click, with a key named as an
  // accelerator names it.
  send([{ type: 'mouseDown', x: 60, y: 130, button: 'left', clickCount: 1 },
    { type: 'mouseUp', x: 60, y: 130, button: 'left', clickCount: 1 }]);
  await waitFor(async () => (await contents.executeJavaScript('document.activeElement.id')) === 'field',
    `${kind}: the field focused`);
  await seen();
  // The main process hears of each key first, and may keep it from the
  // page, as it does with typed keys.
  const before = [];
  contents.on('before-input-event', (event, inputEvent) => {
    before.push(`${inputEvent.type} ${inputEvent.key}`);
    if (inputEvent.key === 'q') event.preventDefault();
  });
  send([{ type: 'keyDown', keyCode: 'q' }, { type: 'keyUp', keyCode: 'q' }]);
  for (const [key, modifiers] of [['H', ['shift']], ['i', []], ['x', []]]) {
    send([{ type: 'keyDown', keyCode: key, modifiers }, { type: 'char', keyCode: key, modifiers },
      { type: 'keyUp', keyCode: key, modifiers }]);
  }
  send([{ type: 'keyDown', keyCode: 'Backspace' }, { type: 'keyUp', keyCode: 'Backspace' },
    { type: 'keyDown', keyCode: 'Space' }, { type: 'char', keyCode: 'Space' }, { type: 'keyUp', keyCode: 'Space' }]);
  await waitFor(async () => (await contents.executeJavaScript('field.value')) === 'Hi ',
    `${kind}: "Hi " typed`);
  const keys = await seen();
  assert.deepStrictEqual(keys.slice(0, 3).map((e) => [e.type, e.key, e.code, e.shift]),
    [['keydown', 'H', 'KeyH', true], ['keypress', 'H', 'KeyH', true], ['keyup', 'H', 'KeyH', true]],
    `${kind}: ${JSON.stringify(keys.slice(0, 3))}`);
  assert.ok(keys.some((e) => e.type === 'keydown' && e.key === 'Backspace'), `${kind}: Backspace`);
  assert.ok(!keys.some((e) => e.key === 'q'), `${kind}: a key kept from the page reached it`);
  assert.deepStrictEqual(before.slice(0, 4), ['keyDown q', 'keyUp q', 'keyDown H', 'keyUp H'], `${kind}: ${before}`);
  win.destroy();
}

async function selectPopup() {
  const win = offscreenWindow();
  const contents = win.webContents;
  // The select's text ("Apple") is dark on its light face.
  const labelled = (image) => [...Array(60).keys()].some((i) => rgbAt(image, 22 + i, 32)[0] < 100);
  const first = paintWhere(contents, (rect, image) => labelled(image), 'the select painted');
  await withTimeout(win.loadFile(page('select.html')), 'select.html offscreen');
  const [, closed] = await first;
  // Below the select: nothing while the list is closed.
  const below = [[40, 70], [60, 95], [100, 80]];
  below.forEach(([x, y]) => assert.deepStrictEqual(rgbAt(closed, x, y), WHITE, `closed list at ${x},${y}`));
  const { x, y, height } = await contents.executeJavaScript(
    '(({ x, y, height }) => ({ x, y, height }))(document.getElementById("fruit").getBoundingClientRect())');

  const opened = paintWhere(contents, (rect, image) => below.some(([px, py]) => !near(rgbAt(image, px, py), WHITE)),
    'a frame with the list open');
  contents.sendInputEvent({ type: 'mouseDown', x: x + 20, y: y + height / 2, button: 'left', clickCount: 1 });
  contents.sendInputEvent({ type: 'mouseUp', x: x + 20, y: y + height / 2, button: 'left', clickCount: 1 });
  const [damage, open] = await opened;
  require('node:fs').writeFileSync(path.join(process.env.KESTRUNE_TEST_TMP || require('node:os').tmpdir(),
    'offscreen-select.png'), open.toPNG());
  // The list is in the frame under the select, and the frame says so.
  assert.ok(damage.y + damage.height > y + height, JSON.stringify(damage));

  // Choosing from the list as a person would: the second row.
  await contents.executeJavaScript(
    `const fruit = document.getElementById('fruit');
     window.changed = new Promise((r) => fruit.addEventListener('change', () => r(fruit.value)));
     0`);
  // The rows are laid out evenly under the select, one select-height
  // each: the middle of the second row.
  const chooseAt = (py) => {
    contents.sendInputEvent({ type: 'mouseMove', x: x + 20, y: py });
    contents.sendInputEvent({ type: 'mouseDown', x: x + 20, y: py, button: 'left', clickCount: 1 });
    contents.sendInputEvent({ type: 'mouseUp', x: x + 20, y: py, button: 'left', clickCount: 1 });
  };
  // And the list closes: the frame under the select is white again.
  const closedAgain = paintWhere(contents,
    (rect, image) => below.every(([px, py]) => near(rgbAt(image, px, py), WHITE)), 'a frame with the list closed');
  chooseAt(y + height + height * 1.5);
  assert.strictEqual(await withTimeout(contents.executeJavaScript('window.changed'), 'change event'), 'banana');
  await closedAgain;
  win.destroy();
}

async function frameSubscription() {
  const win = new BrowserWindow({ show: true, x: 90, y: 90, width: WIDTH, height: HEIGHT, useContentSize: true });
  const contents = win.webContents;
  await withTimeout(win.loadFile(page('animated.html')), 'animated.html in a window');

  // Whole frames, at most 30 a second.
  const whole = [];
  contents.beginFrameSubscription((image, rect) => whole.push([image.getSize(), rect]));
  await waitFor(() => whole.length >= 3, 'whole frames');
  whole.length = 0;
  await sleep(1000);
  assert.ok(whole.length >= 5 && whole.length <= 32, `${whole.length} frames in a second`);
  for (const [size, rect] of whole) {
    assert.deepStrictEqual(size, { width: WIDTH, height: HEIGHT });
    assert.ok(rect.width > 0 && rect.width <= WIDTH, JSON.stringify(rect));
  }

  // A subscription for what changed replaces the first: images of the
  // changed rectangle only.
  const dirty = [];
  const wholeBefore = whole.length;
  contents.beginFrameSubscription(true, (image, rect) => dirty.push([image.getSize(), rect]));
  await waitFor(() => dirty.length >= 3, 'dirty frames');
  assert.strictEqual(whole.length, wholeBefore, 'the replaced subscription went on');
  for (const [size, rect] of dirty) {
    assert.deepStrictEqual(size, { width: rect.width, height: rect.height });
    assert.ok(rect.width < WIDTH && rect.y >= 20 && rect.y + rect.height <= 60, JSON.stringify(rect));
  }

  // No function: an error, and the subscription stays.
  assert.throws(() => contents.beginFrameSubscription(true), TypeError);
  const count = dirty.length;
  await waitFor(() => dirty.length > count, 'frames after the refused call');
  contents.endFrameSubscription();
  contents.endFrameSubscription();
  await sleep(100);
  const ended = dirty.length;
  await sleep(300);
  assert.strictEqual(dirty.length, ended, 'frames after the end');

  // The offscreen and painting controls belong to offscreen pages.
  assert.strictEqual(contents.isOffscreen(), false);
  contents.setFrameRate(30);
  contents.stopPainting();
  assert.strictEqual(contents.isPainting(), false);
  assert.strictEqual(contents.getFrameRate(), 0);
  win.destroy();
}

async function errorsAndOptions() {
  const win = offscreenWindow({ webPreferences: { offscreen: { useSharedTexture: true } } });
  const contents = win.webContents;
  assert.strictEqual(contents.isOffscreen(), true);
  // Without a GPU the frames come as bitmaps all the same.
  const painted = paintWhere(contents, (rect, image) => near(rgbAt(image, 40, 30), RED), 'a bitmap frame');
  await withTimeout(win.loadFile(page('boxes.html')), 'boxes.html offscreen');
  const [, image] = await painted;
  assert.deepStrictEqual(image.getSize(), { width: WIDTH, height: HEIGHT });

  for (const bad of [{ type: 'touchStart' }, { type: 'gestureTap', x: 1, y: 1 }, { x: 1, y: 1 },
    { type: 'mouseDown' }, { type: 'keyDown' }, { type: 'mouseWheel' }]) {
    assert.throws(() => contents.sendInputEvent(bad), { message: 'Invalid event object' }, JSON.stringify(bad));
  }
  const icon = nativeImage.createFromBitmap(Buffer.alloc(16 * 16 * 4, 0xff), { width: 16, height: 16 });
  assert.throws(() => contents.startDrag({ file: __filename }), { message: "'icon' parameter is required" });
  assert.throws(() => contents.startDrag({ files: [], icon }),
    { message: "Must specify either 'file' or 'files' option" });
  // An icon that loads to nothing: no drag, no error.
  contents.startDrag({ file: __filename, icon: nativeImage.createEmpty() });
  win.destroy();
}

async function main() {
  await framesMatchTheWindow();
  await frameRateAndPainting();
  await invalidateResizeAndDamage();
  await input(true);
  await input(false);
  await selectPopup();
  await frameSubscription();
  await errorsAndOptions();
}

runWhenReady(main);
