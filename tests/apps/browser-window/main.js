'use strict';

// BrowserWindow end to end: a window and its page made together, a file
// loaded and shown in the window (looked at on screen), a click reaching
// the page, the page's title becoming the window's unless a listener
// prevents it, ready-to-show once from the first paint, the lookups, the
// creation errors, and window and page ending together.
const assert = require('node:assert');
const path = require('node:path');
const { app, BaseWindow, BrowserWindow, BrowserView, MenuItem, View, WebContentsView, webContents } = require('kestrune');
const { waitFor, sleep, nextEvent, withTimeout, runWhenReady, xdotool } = require('../support/gui');
const { expectPixels } = require('../support/pixels');

const page = (name) => path.join(__dirname, 'pages', name);

// Before the application is ready there is no window to make.
assert.throws(() => new BrowserWindow(),
  { name: 'Error', message: 'Cannot create BrowserWindow before app is ready' });

const RED = [0xcc, 0x33, 0x22];
const GREEN = [0x22, 0xaa, 0x44];
const WHITE = [255, 255, 255];
const YELLOW = [0xff, 0xdd, 0x00];

// Clicks at content coordinates of `win`.
function click(win, x, y) {
  const bounds = win.getContentBounds();
  xdotool('mousemove', '--sync', bounds.x + x, bounds.y + y);
  xdotool('click', '1');
}

async function creationErrors() {
  assert.throws(() => BrowserWindow({}), /Requires constructor call/);
  assert.throws(() => new BrowserWindow({}, {}), {
    name: 'TypeError',
    message: 'Error processing argument at index -1, conversion failure from undefined',
  });

  // Hidden windows that should not paint tell their page so through its
  // preferences object, which is the caller's own.
  const hidden = { nodeIntegration: false };
  const quiet = new BrowserWindow({ show: false, paintWhenInitiallyHidden: false, webPreferences: hidden });
  assert.strictEqual(hidden.show, false);
  const shown = {};
  const normal = new BrowserWindow({ show: false, webPreferences: shown });
  assert.ok(!('show' in shown));
  // Options that are no object, and preferences that are none, are no options.
  const plain = new BrowserWindow(5);
  const odd = new BrowserWindow({ show: false, webPreferences: 'x', backgroundColor: 12 });
  for (const win of [quiet, normal, plain, odd]) win.destroy();
}

async function lookups() {
  const win = new BrowserWindow({ show: false });
  const base = new BaseWindow({ show: false });
  // Touch bars change nothing here, whatever is given.
  for (const value of [null, undefined, {}, 'bar']) {
    assert.strictEqual(win.setTouchBar(value), undefined);
  }
  assert.strictEqual(BrowserWindow.fromId(win.id), win);
  assert.strictEqual(BrowserWindow.fromId(base.id), null);
  assert.strictEqual(BaseWindow.fromId(win.id), win);
  assert.deepStrictEqual(BrowserWindow.getAllWindows(), [win]);
  assert.ok(BaseWindow.getAllWindows().includes(base));
  assert.ok(win instanceof BaseWindow);
  assert.throws(() => { win.id = 77; });
  assert.ok(Object.getOwnPropertyDescriptor(win, 'id'));

  // The page: the window's content view shows it; another content view
  // leaves the window its page.
  const contents = win.webContents;
  assert.ok(contents);
  const view = win.getContentView();
  assert.ok(view instanceof WebContentsView);
  assert.strictEqual(view.webContents, contents);
  assert.strictEqual(BrowserWindow.fromWebContents(contents), win);
  win.setContentView(new View());
  assert.strictEqual(win.webContents, contents);
  win.setContentView(view);

  const browserView = new BrowserView();
  assert.strictEqual(contents.getType(), 'window');
  assert.strictEqual(browserView.webContents.getType(), 'browserView');
  assert.strictEqual(BrowserWindow.fromBrowserView(browserView), null);
  win.addBrowserView(browserView);
  assert.strictEqual(BrowserWindow.fromBrowserView(browserView), win);

  // Partial bounds keep the rest.
  win.setBounds({ x: 30, y: 40, width: 300, height: 200 });
  win.setBounds({ width: 320 });
  assert.deepStrictEqual(win.getBounds(), { x: 30, y: 40, width: 320, height: 200 });

  // A page made before its window becomes the window's page.
  const made = webContents.create({});
  const adopting = new BrowserWindow({ show: false, webContents: made });
  assert.strictEqual(adopting.webContents, made);
  assert.strictEqual(BrowserWindow.fromWebContents(made), adopting);

  win.destroy();
  base.destroy();
  adopting.destroy();
}

async function mainRoad() {
  let readyToShow = 0;
  const titles = [];
  const created = nextEvent(app, 'browser-window-created');
  const win = new BrowserWindow({ show: false, x: 40, y: 40, width: 400, height: 300, useContentSize: true });
  win.removeMenu();
  // The page hears it first, its window after.
  const order = [];
  win.webContents.on('ready-to-show', () => order.push('page'));
  win.on('ready-to-show', () => {
    order.push('window');
    readyToShow++;
    win.show();
  });
  win.on('page-title-updated', (event, title, explicitSet) => titles.push([title, explicitSet]));
  const [createdEvent, createdWindow] = await created;
  assert.strictEqual(createdWindow, win);
  assert.strictEqual(typeof createdEvent.preventDefault, 'function');
  await withTimeout(win.loadFile(page('index.html')), 'index.html loaded');
  await waitFor(() => readyToShow > 0, 'ready-to-show');
  await waitFor(() => win.isVisible(), 'the window shown');
  assert.ok(titles.some(([title, explicitSet]) => title === 'first title' && explicitSet), JSON.stringify(titles));
  await waitFor(() => win.getTitle() === 'first title', 'the title of the page');

  // The page in the window, as people see it.
  await expectPixels(win, 'page', [[10, 10], [190, 90], [300, 120], [300, 250]], [RED, RED, WHITE, WHITE]);

  // A click on the box reaches the page's listener.
  click(win, 100, 50);
  await waitFor(() => win.getTitle() === 'clicked', 'the click changed the title');
  await expectPixels(win, 'clicked', [[10, 10]], [GREEN]);
  // Keys typed into the window reach the page's focused field.
  click(win, 260, 30);
  xdotool('type', '--delay', '30', 'hi');
  await waitFor(() => win.getTitle() === 'typed hi', 'typing reached the field');
  // The keyboard's browser keys that the page leaves are application
  // commands of its window, once a stroke; a page that takes them keeps them.
  const commands = [];
  win.on('app-command', (event, command) => commands.push(command));
  xdotool('key', 'XF86Back', 'XF86Forward');
  await waitFor(() => commands.length >= 2, 'the application commands');
  await win.webContents.mainFrame.executeJavaScript(
    "document.addEventListener('keydown', (e) => e.preventDefault()); 1");
  xdotool('key', 'XF86Back');
  await sleep(300);
  assert.deepStrictEqual(commands, ['browser-backward', 'browser-forward']);

  // One first paint, one ready-to-show: later frames and the frame inside
  // add none.
  await sleep(500);
  assert.strictEqual(readyToShow, 1);
  assert.deepStrictEqual(order, ['page', 'window']);

  // The page's view takes and gives up the window's keyboard focus.
  assert.strictEqual(win.isWebViewFocused(), true);
  win.blurWebView();
  assert.strictEqual(win.isWebViewFocused(), false);
  win.focusOnWebView();
  assert.strictEqual(win.isWebViewFocused(), true);

  // A listener that prevents the title change keeps the window's title.
  const kept = win.getTitle();
  win.once('page-title-updated', (event) => event.preventDefault());
  await withTimeout(win.loadFile(page('second.html')), 'second.html loaded');
  await expectPixels(win, 'second', [[10, 10]], [YELLOW]);
  await sleep(200);
  assert.strictEqual(win.getTitle(), kept);
  return win;
}

async function lifetime(win) {
  // Closing the window closes its page first; the window goes after it.
  const contents = win.webContents;
  const closed = nextEvent(win, 'closed');
  win.close();
  await withTimeout(closed, 'closed');
  assert.ok(contents.isDestroyed());
  assert.throws(() => contents.getURL(), { message: 'Object has been destroyed' });
  assert.throws(() => win.getTitle(), { name: 'TypeError', message: 'Object has been destroyed' });
  assert.ok(!BrowserWindow.getAllWindows().includes(win));

  // Destroying the window object destroys its page as well.
  const other = new BrowserWindow({ show: false });
  const otherContents = other.webContents;
  other.destroy();
  await waitFor(() => otherContents.isDestroyed(), 'the page of a destroyed window');

  // A page that goes first takes its window with it.
  const third = new BrowserWindow({ show: false });
  const thirdClosed = nextEvent(third, 'closed');
  third.webContents.destroy();
  await withTimeout(thirdClosed, 'the window of a destroyed page closed');
}

// The menu's page roles on a window's page: reload loads it again; those
// whose commands pages do not have yet do nothing instead of throwing.
async function pageRoles(win) {
  const reloaded = nextEvent(win.webContents, 'did-finish-load');
  new MenuItem({ role: 'reload' }).click({}, win, win.webContents);
  await withTimeout(reloaded, 'the reload role reloaded the page');
  for (const role of ['undo', 'redo', 'cut', 'copy', 'paste', 'pasteAndMatchStyle',
    'delete', 'selectAll']) {
    assert.doesNotThrow(() => new MenuItem({ role }).click({}, win, win.webContents), role);
  }
  // The developer tools' role opens them for the window's page, and closes
  // them again.
  const toggle = new MenuItem({ role: 'toggleDevTools' });
  const opened = nextEvent(win.webContents, 'devtools-opened');
  toggle.click({}, win, win.webContents);
  await withTimeout(opened, 'the developer tools to open');
  assert.strictEqual(win.webContents.isDevToolsOpened(), true);
  // Their page taking the keyboard is told to the inspected page's object.
  win.focus();
  win.webContents.focus();
  await waitFor(() => win.webContents.isFocused(), 'the page to take the keyboard back');
  const focused = nextEvent(win.webContents, 'devtools-focused');
  win.webContents.devToolsWebContents.focus();
  await withTimeout(focused, 'the developer tools to be focused');
  const closed = nextEvent(win.webContents, 'devtools-closed');
  toggle.click({}, win, win.webContents);
  await withTimeout(closed, 'the developer tools to close');
  assert.strictEqual(win.webContents.isDevToolsOpened(), false);
}

runWhenReady(async () => {
  await creationErrors();
  await lookups();
  const win = await mainRoad();
  await pageRoles(win);
  await lifetime(win);
});
