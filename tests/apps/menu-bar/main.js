'use strict';

// The in-window menu bar under Xvfb (no global menu registrar on this bus):
// Alt toggles an auto-hidden bar, Alt and a mnemonic open a menu, Escape
// and Alt leave it; accelerators run items through the window; the bar
// follows setMenu; the pointer moves from one open menu to its neighbour.
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const { Menu, BaseWindow } = require('kestrune');
const {
  sleep, xdotool, waitFor, withTimeout, nextEvent, runWhenReadyOnPrivateX, captureWindow,
} = require('../support/gui');

const clicks = [];
const record = (name) => (item, window, event) => clicks.push({ name, event });

function buildMenu() {
  const menu = Menu.buildFromTemplate([
    { label: '&File', submenu: [
      { label: '&Open', accelerator: 'Ctrl+O', click: record('open') },
      { label: 'Gone', accelerator: 'Ctrl+G', visible: false, click: record('gone') },
      { label: 'Off', accelerator: 'Ctrl+K', enabled: false, click: record('off') },
      { role: 'copy', click: record('copy') },
    ] },
    { label: '&Edit', submenu: [{ label: 'Cut', click: record('cut') }] },
    { label: 'Run', click: record('run') },
  ]);
  return menu;
}

async function open(options) {
  const win = new BaseWindow({ width: 400, height: 300, x: 200, y: 200, ...options });
  await waitFor(() => win.isVisible() && win.isFocused(), 'the window');
  await sleep(300);
  return win;
}

// What the window shows at its top: with the bar, a strip 25 pixels high
// in a colour of its own with the labels' dark text at its left (File,
// Edit, Run) and none at its right; without it, the content's colour.
function checkBarOnScreen(picture, shown) {
  const same = (a, b) => a.every((value, i) => Math.abs(value - b[i]) <= 8);
  const dark = ([r, g, b]) => r + g + b < 300;
  const darkIn = (x0, x1, y0, y1) => {
    let count = 0;
    for (let y = y0; y < y1; y++) {
      for (let x = x0; x < x1; x++) if (dark(picture.rgb(x, y))) count++;
    }
    return count;
  };
  const content = picture.rgb(200, 150);
  const top = picture.rgb(picture.width - 5, 12);
  if (!shown) {
    assert.ok(same(top, content), `no bar: ${top} is the content's ${content}`);
    assert.strictEqual(darkIn(0, 150, 0, 25), 0, 'no labels without the bar');
    return;
  }
  assert.ok(!same(top, content), `the bar's ${top} differs from the content's ${content}`);
  for (const [x, y] of [[picture.width - 5, 1], [picture.width / 2, 23], [picture.width - 5, 23]]) {
    assert.ok(same(picture.rgb(x, y), top), `the bar fills its strip: ${picture.rgb(x, y)} at ${x},${y}`);
  }
  assert.ok(same(picture.rgb(picture.width - 5, 30), content), 'the content starts below it');
  assert.ok(darkIn(0, 150, 0, 25) > 40, 'the labels are drawn');
  assert.strictEqual(darkIn(250, picture.width, 0, 25), 0, 'nothing right of the labels');
}

async function checkAutoHiddenBar(menu) {
  const win = await open({ autoHideMenuBar: true, title: 'auto-hidden bar' });
  assert.strictEqual(win.isMenuBarVisible(), false);
  assert.strictEqual(win.autoHideMenuBar, true);
  const fullHeight = win.getContentBounds().height;
  checkBarOnScreen(captureWindow('auto-hidden bar'), false);

  // A lone Alt shows the bar; a second one hides it again.
  xdotool('key', 'alt');
  await waitFor(() => win.isMenuBarVisible(), 'the bar to show');
  assert.strictEqual(win.getContentBounds().height, fullHeight - 25);
  await sleep(300);
  checkBarOnScreen(captureWindow('auto-hidden bar'), true);
  xdotool('key', 'alt');
  await waitFor(() => !win.isMenuBarVisible(), 'the bar to hide');
  assert.strictEqual(win.getContentBounds().height, fullHeight);

  // Alt and a letter that is no mnemonic, then Alt alone again: the letter
  // ended the lone Alt press.
  xdotool('keydown', 'alt', 'key', 'x', 'keyup', 'alt');
  await sleep(300);
  assert.strictEqual(win.isMenuBarVisible(), false);

  // Alt+E opens Edit; Escape closes the menu, a second Escape leaves the
  // bar, which hides again.
  const edit = menu.items[1].submenu;
  const editShown = nextEvent(edit, 'menu-will-show');
  xdotool('key', 'alt+e');
  await withTimeout(editShown, 'the Edit menu');
  assert.strictEqual(win.isMenuBarVisible(), true);
  await sleep(300);
  xdotool('key', 'Escape');
  await sleep(300);
  assert.strictEqual(win.isMenuBarVisible(), true);
  xdotool('key', 'Escape');
  await waitFor(() => !win.isMenuBarVisible(), 'the bar to hide after Escape');

  // Alt+F, then choosing with the keyboard.
  xdotool('key', 'alt+f');
  await sleep(500);
  xdotool('key', 'Down', 'Return');
  await waitFor(() => clicks.length === 1, 'the click');
  assert.strictEqual(clicks[0].name, 'open');
  assert.strictEqual(clicks[0].event.triggeredByAccelerator, true);
  // Running a command gave the focus back: the bar hid.
  await waitFor(() => !win.isMenuBarVisible(), 'the bar to hide after a command');
  clicks.length = 0;
  win.destroy();
}

async function checkAccelerators(menu) {
  const win = await open({});
  assert.strictEqual(win.isMenuBarVisible(), true);
  xdotool('key', 'ctrl+o');
  // Hidden items still run from their accelerator; disabled ones do not,
  // and copy leaves Ctrl+C to the page.
  xdotool('key', 'ctrl+g', 'ctrl+k', 'ctrl+c');
  await sleep(500);
  assert.deepStrictEqual(clicks.map((c) => c.name), ['open', 'gone']);
  assert.deepStrictEqual(clicks[0].event, {
    shiftKey: false, ctrlKey: true, altKey: false, metaKey: false,
    triggeredByAccelerator: true,
  });
  clicks.length = 0;

  // Alt enters the bar; Right moves to Run, whose item runs at once.
  xdotool('key', 'alt');
  await waitFor(() => win.isMenuBarVisible(), 'the bar');
  await sleep(200);
  xdotool('key', 'Right', 'Right', 'Return');
  await waitFor(() => clicks.length === 1, 'the top-level item');
  assert.deepStrictEqual(clicks.map((c) => c.name), ['run']);
  assert.strictEqual(clicks[0].event.triggeredByAccelerator, true);
  clicks.length = 0;
  // Running it left the bar.
  xdotool('key', 'Right');
  await sleep(200);
  assert.strictEqual(clicks.length, 0);

  // An open menu gives way to its neighbour when an arrow key moves past
  // its edge (the pointer does the same over the neighbour's button).
  const file = menu.items[0].submenu;
  const edit = menu.items[1].submenu;
  const fileShown = nextEvent(file, 'menu-will-show');
  xdotool('key', 'alt+f');
  await withTimeout(fileShown, 'the File menu');
  await sleep(300);
  const editShown = nextEvent(edit, 'menu-will-show');
  const fileClosed = nextEvent(file, 'menu-will-close');
  xdotool('key', 'Right');
  await withTimeout(Promise.all([fileClosed, editShown]), 'the switch to Edit');
  await sleep(300);
  xdotool('key', 'Escape', 'Escape');
  await sleep(300);

  // The bar follows the window's menu.
  const height = win.getContentBounds().height;
  win.setMenu(null);
  assert.strictEqual(win.isMenuBarVisible(), false);
  assert.strictEqual(win.getContentBounds().height, height + 25);
  win.setMenu(menu);
  assert.strictEqual(win.isMenuBarVisible(), true);
  // An empty menu is no menu.
  win.setMenu(new Menu());
  assert.strictEqual(win.isMenuBarVisible(), false);
  xdotool('key', 'ctrl+o');
  await sleep(300);
  assert.strictEqual(clicks.length, 0);
  assert.throws(() => win.setMenu(undefined), { name: 'TypeError', message: 'Invalid Menu' });
  assert.throws(() => win.setMenu({}), { name: 'TypeError', message: 'Invalid Menu' });
  win.removeMenu();
  assert.strictEqual(win.isMenuBarVisible(), false);
  win.destroy();
}

async function checkFramelessAndContentSize(menu) {
  // No bar on a frameless window, but its accelerators work.
  const frameless = await open({ frame: false });
  frameless.setMenu(menu);
  assert.strictEqual(frameless.isMenuBarVisible(), false);
  xdotool('key', 'ctrl+o');
  await waitFor(() => clicks.length === 1, 'the accelerator');
  clicks.length = 0;
  frameless.destroy();

  // With useContentSize the content keeps its size and the window grows.
  Menu.setApplicationMenu(null);
  // Its limits stay the content's: the window manager hears of limits 25
  // pixels taller, the bar counted once. This mends growing the content
  // limits by the bar as well, which counted the bar twice (content at
  // least 175 instead of 150, window limits 50 pixels taller).
  const sized = await open({ useContentSize: true, width: 300, height: 200,
    minHeight: 150, maxHeight: 400, title: 'content size' });
  const heightLimits = () => {
    const hints = execFileSync('xprop', ['-id', execFileSync('xdotool',
      ['search', '--name', '^content size$']).toString().trim().split('\n')[0],
    'WM_NORMAL_HINTS']).toString();
    return [/minimum size: \d+ by (\d+)/, /maximum size: \d+ by (\d+)/]
      .map((pattern) => Number(hints.match(pattern)[1]));
  };
  assert.deepStrictEqual(heightLimits(), [150, 400]);
  const before = { window: sized.getBounds(), content: sized.getContentBounds() };
  sized.setMenu(menu);
  await sleep(300);
  assert.strictEqual(sized.getContentBounds().height, before.content.height);
  assert.strictEqual(sized.getBounds().height, before.window.height + 25);
  assert.deepStrictEqual(heightLimits(), [175, 425]);
  sized.setMenu(null);
  await sleep(300);
  assert.deepStrictEqual(heightLimits(), [150, 400]);
  assert.strictEqual(sized.getContentBounds().height, before.content.height);
  sized.destroy();
}

async function main() {
  const menu = buildMenu();
  Menu.setApplicationMenu(menu);
  await checkAutoHiddenBar(menu);
  await checkAccelerators(menu);
  Menu.setApplicationMenu(menu);
  await checkFramelessAndContentSize(menu);
}

runWhenReadyOnPrivateX(__dirname, main);
