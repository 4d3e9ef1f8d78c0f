'use strict';

// "input-event" tells the main script of each input event the page's
// widget receives, from the window system or from sendInputEvent, in
// order and converted as the page gets it; keys the application keeps
// from the page with "before-input-event" never reach it.
const assert = require('node:assert');
const { BrowserWindow } = require('kestrune');
const { xdotool, sleep, waitFor, withTimeout, runWhenReadyOnPrivateX } =
  require('../support/gui');

const html = `<!doctype html><body style="margin:0;height:100vh"
  onkeydown="keys.push(event.key)"><script>var keys = [];</script>`;

function pick(events, types) {
  return events.filter((e) => types.includes(e.type));
}

async function fromTheWindowSystem() {
  const win = new BrowserWindow({ x: 50, y: 50, width: 240, height: 160, useContentSize: true });
  win.removeMenu();
  const contents = win.webContents;
  await withTimeout(contents.loadURL(`data:text/html,${encodeURIComponent(html)}`), 'the page');
  await waitFor(() => win.isVisible() && win.isFocused(), 'the window focused');
  await sleep(200);
  const seen = [];
  contents.on('input-event', (event, input) => seen.push(input));
  // The application keeps "x" from the page.
  contents.on('before-input-event', (event, input) => {
    if (input.key === 'x') event.preventDefault();
  });
  const { x, y } = win.getContentBounds();
  xdotool('mousemove', x + 100, y + 60);
  await waitFor(() => seen.some((e) => e.type === 'mouseMove'), 'a mouse move');
  xdotool('click', 1);
  await waitFor(() => seen.some((e) => e.type === 'mouseUp'), 'the click');
  xdotool('keydown', 'shift', 'key', 'a', 'keyup', 'shift');
  xdotool('key', 'x', 'b');
  await waitFor(async () => (await contents.executeJavaScript('keys.join()')) === 'Shift,A,b',
    'the page to get its keys');
  await waitFor(() => seen.some((e) => e.type === 'keyUp' && e.key === 'b'), 'the last key');

  const down = seen.find((e) => e.type === 'mouseDown');
  // The button held is among the modifiers, as the page gets them.
  assert.ok(down.modifiers.includes('leftbuttondown'), JSON.stringify(down));
  // Mouse events come before the keys, each down before its up.
  const types = seen.map((e) => e.type);
  assert.ok(types.indexOf('mouseDown') < types.indexOf('mouseUp'), types.join());
  assert.ok(types.indexOf('mouseUp') < types.indexOf('rawKeyDown'), types.join());
  // Keyboard events carry the key fields.
  const keyDowns = pick(seen, ['rawKeyDown']).map((e) => [e.key, e.code, e.shift]);
  assert.deepStrictEqual(keyDowns, [['Shift', 'ShiftLeft', true], ['A', 'KeyA', true],
    ['b', 'KeyB', false]]);
  // What the application kept never reached the page's widget.
  assert.ok(!seen.some((e) => e.key === 'x' && e.type !== 'keyUp'),
    JSON.stringify(seen.filter((e) => e.key === 'x')));
  assert.ok(pick(seen, ['char']).some((e) => e.key === 'A'), 'the typed character');
  win.destroy();
}

async function fromScript() {
  // Offscreen: no window system in between.
  const win = new BrowserWindow({ show: false, width: 200, height: 120,
    webPreferences: { offscreen: true } });
  const contents = win.webContents;
  await withTimeout(contents.loadURL(`data:text/html,${encodeURIComponent(html)}`), 'the page');
  const seen = [];
  contents.on('input-event', (event, input) => seen.push(input));
  contents.sendInputEvent({ type: 'mouseDown', x: 10, y: 20, button: 'left', clickCount: 1,
    modifiers: ['control'] });
  contents.sendInputEvent({ type: 'mouseUp', x: 10, y: 20, button: 'left', clickCount: 1 });
  contents.sendInputEvent({ type: 'mouseWheel', x: 10, y: 20, deltaY: -120 });
  contents.sendInputEvent({ type: 'keyDown', keyCode: 'Q' });
  await waitFor(() => seen.length >= 4, 'the events sent');
  assert.deepStrictEqual(seen.map((e) => e.type), ['mouseDown', 'mouseUp', 'mouseWheel', 'rawKeyDown']);
  assert.deepStrictEqual(seen[0].modifiers, ['control']);
  assert.strictEqual(seen[3].key, 'q');
  win.destroy();
}

runWhenReadyOnPrivateX(__dirname, async () => {
  await fromTheWindowSystem();
  await fromScript();
  console.log('input events ok');
  require('kestrune').app.quit();
});
