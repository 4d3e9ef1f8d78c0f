'use strict';

// Context menus popped up over real windows under Xvfb, chosen with the
// mouse and the keyboard through xdotool: what the item's click receives,
// the order of the menu's events and callback, closing pop-ups from the
// program, and pop-ups over two windows at once.
const assert = require('node:assert');
const { Menu, BaseWindow } = require('kestrune');
const { sleep, xdotool, waitFor, withTimeout, runWhenReady } = require('../support/gui');

function buildMenu(log) {
  const menu = Menu.buildFromTemplate([
    { label: 'First', click: (item, window, event) => log.push({ click: item.label, window, event }) },
    { label: 'Disabled', enabled: false, click: () => log.push({ click: 'Disabled' }) },
    { label: 'More', submenu: [{ label: 'Inner' }] },
  ]);
  menu.on('menu-will-show', (event) => {
    assert.strictEqual(typeof event.preventDefault, 'function');
    log.push('will-show');
  });
  menu.on('menu-will-close', () => log.push('will-close'));
  return menu;
}

// Pops `menu` up and resolves once its callback ran.
function popup(menu, options, log) {
  return new Promise((resolve) => {
    const result = menu.popup({
      ...options,
      callback: () => { log.push('callback'); resolve(result); },
    });
  });
}

async function main() {
  Menu.setApplicationMenu(null);
  const win = new BaseWindow({ width: 400, height: 300, x: 100, y: 100 });
  await waitFor(() => win.isVisible() && win.isFocused(), 'the window');
  await sleep(200);
  const content = win.getContentBounds();

  // A click: the event carries mouse buttons, so no accelerator.
  let log = [];
  const menu = buildMenu(log);
  let closed = popup(menu, { window: win, x: 10, y: 20 }, log);
  await waitFor(() => log.includes('will-show'), 'the menu');
  await sleep(300);
  // A disabled item swallows nothing; then the first item.
  xdotool('mousemove', content.x + 40, content.y + 20 + 42, 'click', '1');
  await sleep(200);
  xdotool('mousemove', content.x + 40, content.y + 20 + 14, 'click', '1');
  const result = await withTimeout(closed, 'the pop-up to close');
  assert.deepStrictEqual(result, { browserWindow: win, x: 10, y: 20, position: -1 });
  assert.deepStrictEqual(log.map((e) => (typeof e === 'string' ? e : e.click)),
    ['will-show', 'will-close', 'First', 'callback']);
  const { window, event } = log[2];
  // Only a BrowserWindow is handed to clicks.
  assert.strictEqual(window, undefined);
  assert.deepStrictEqual(event, {
    shiftKey: false, ctrlKey: false, altKey: false, metaKey: false,
    triggeredByAccelerator: false,
  });

  // The keyboard: no mouse button, so "by accelerator". Without x and y
  // the menu opens at the pointer, in the focused window.
  log.length = 0;
  xdotool('mousemove', content.x + 200, content.y + 100);
  closed = popup(menu, {}, log);
  await waitFor(() => log.includes('will-show'), 'the menu');
  await sleep(300);
  xdotool('key', 'Down', 'Return');
  const atPointer = await withTimeout(closed, 'the pop-up to close');
  assert.strictEqual(atPointer.browserWindow, win);
  assert.deepStrictEqual([atPointer.x, atPointer.y], [-1, -1]);
  assert.deepStrictEqual(log.map((e) => (typeof e === 'string' ? e : e.click)),
    ['will-show', 'will-close', 'First', 'callback']);
  assert.strictEqual(log[2].event.triggeredByAccelerator, true);

  // Escape chooses nothing.
  log.length = 0;
  closed = popup(menu, { window: win, x: 5, y: 5 }, log);
  await waitFor(() => log.includes('will-show'), 'the menu');
  await sleep(300);
  xdotool('key', 'Escape');
  await withTimeout(closed, 'the pop-up to close');
  assert.deepStrictEqual(log, ['will-show', 'will-close', 'callback']);

  // closePopup() with no window closes the menu's pop-ups in every window.
  const other = new BaseWindow({ width: 300, height: 200, x: 600, y: 100 });
  await waitFor(() => other.isVisible(), 'the second window');
  await sleep(200);
  log = [];
  const shared = buildMenu(log);
  const first = popup(shared, { window: win, x: 5, y: 5 }, log);
  await waitFor(() => log.filter((e) => e === 'will-show').length === 1, 'the first pop-up');
  const second = popup(shared, { window: other, x: 5, y: 5 }, log);
  await waitFor(() => log.filter((e) => e === 'will-show').length === 2, 'the second pop-up');
  await sleep(200);
  shared.closePopup();
  await withTimeout(Promise.all([first, second]), 'both pop-ups to close');
  assert.strictEqual(log.filter((e) => e === 'callback').length, 2);
  assert.ok(!log.some((e) => typeof e === 'object'), 'nothing was chosen');

  // closePopup(window) closes only that window's pop-up.
  log.length = 0;
  const third = popup(shared, { window: other, x: 5, y: 5 }, log);
  await waitFor(() => log.includes('will-show'), 'the pop-up');
  await sleep(200);
  shared.closePopup(win);
  await sleep(300);
  assert.ok(!log.includes('callback'), 'another window\'s pop-up closed');
  shared.closePopup(other);
  await withTimeout(third, 'the pop-up to close');

  // A window given that is not open is replaced by the focused one.
  win.focus();
  await waitFor(() => win.isFocused(), 'the focus');
  log.length = 0;
  const fallback = popup(shared, { window: {}, x: 1, y: 1 }, log);
  await waitFor(() => log.includes('will-show'), 'the pop-up');
  await sleep(200);
  shared.closePopup();
  assert.strictEqual((await withTimeout(fallback, 'the pop-up')).browserWindow, win);

}

runWhenReady(main);
