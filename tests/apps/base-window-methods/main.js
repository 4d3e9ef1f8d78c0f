'use strict';

// Every BaseWindow method and property against a table: one row per call
// with its arguments and the result or error expected. Rows that the
// window manager decides are read back from the X server. Each failing row
// prints one line; any failure fails the test.
const assert = require('node:assert');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { BaseWindow, Menu, View, ImageView, nativeImage } = require('kestrune');
const { failNow } = require('../support/check');
const { encode } = require('../support/png');
const { waitFor, runWhenReady } = require('../support/gui');

const conversion = (index) =>
  new RegExp(`^Error processing argument at index ${index}, conversion failure from `);
const INSUFFICIENT = /^Insufficient number of arguments\.$/;
const DESTROYED = /^Object has been destroyed$/;
// Expected outcomes: a value compared deeply, a thrown error, or a check.
const MAX = 2 ** 31 - 1;
const MIN = -(2 ** 31);
const throws = (type, message) => ({ throws: { type, message } });
const satisfies = (predicate, what) => ({ satisfies: predicate, what });

const xid = (win) => win.getNativeWindowHandle().readUInt32LE(0);
const xprop = (win, property) =>
  execFileSync('xprop', ['-id', String(xid(win)), property]).toString();
const netState = (win) => xprop(win, '_NET_WM_STATE');

const red = nativeImage.createFromBuffer(
  encode(4, 4, () => [255, 0, 0, 255]));

// [label, call(win) => result, expected, options]. `options.shown`
// shows the window first; `options.wm(win)` is polled until the X
// server reflects the call.
const rows = [
  // Construction defaults and ids.
  ['id is a positive integer', (w) => Number.isInteger(w.id) && w.id > 0, true],
  ['id is read-only', (w) => { const id = w.id; return [Reflect.set(w, 'id', 999), w.id === id]; }, [false, true]],
  ['fromId finds the window', (w) => BaseWindow.fromId(w.id) === w, true],
  ['fromId(1.5)', () => BaseWindow.fromId(1.5), throws(TypeError, conversion(0))],
  ['fromId of an unknown id', () => BaseWindow.fromId(1 << 30), null],
  ['getAllWindows lists it', (w) => BaseWindow.getAllWindows().includes(w), true],
  ['getFocusedWindow of no focus', () => BaseWindow.getFocusedWindow(), undefined],
  ['a hidden window is not visible', (w) => w.isVisible(), false],
  // Visibility and focus.
  ['show', (w) => { w.show(); return w.isVisible(); }, true],
  ['hide', (w) => { w.show(); w.hide(); return w.isVisible(); }, false],
  ['showInactive', (w) => { w.showInactive(); return w.isVisible(); }, true],
  ['isFocused of a hidden window', (w) => w.isFocused(), false],
  ['focus', (w) => w.focus(), undefined],
  ['blur', (w) => w.blur(), undefined],
  ['setEnabled(false)', (w) => { w.setEnabled(false); return w.isEnabled(); }, false],
  ['setEnabled(0) takes truthiness', (w) => { w.setEnabled(0); return w.isEnabled(); }, false],
  ['setEnabled()', (w) => w.setEnabled(), throws(TypeError, INSUFFICIENT)],
  // Window manager states.
  ['maximize', (w) => w.maximize(), undefined,
    { shown: true, wm: (w) => /MAXIMIZED_VERT/.test(netState(w)) && w.isMaximized() }],
  ['unmaximize', (w) => w.unmaximize(), undefined,
    { shown: true, before: (w) => w.maximize(), wm: (w) => !/MAXIMIZED/.test(netState(w)) && !w.isMaximized() }],
  ['minimize', (w) => w.minimize(), undefined,
    { shown: true, wm: (w) => /HIDDEN/.test(netState(w)) && w.isMinimized() }],
  ['restore', (w) => w.restore(), undefined,
    { shown: true, before: (w) => w.minimize(), wm: (w) => !/HIDDEN/.test(netState(w)) && !w.isMinimized() }],
  ['setFullScreen(true)', (w) => w.setFullScreen(true), undefined,
    { shown: true, wm: (w) => /FULLSCREEN/.test(netState(w)) && w.isFullScreen() && !w.isNormal() }],
  ['fullScreen property', (w) => { w.fullScreen = true; }, undefined,
    { shown: true, wm: (w) => /FULLSCREEN/.test(netState(w)) && w.fullScreen === true }],
  ['setKiosk(true) is full screen', (w) => w.setKiosk(true), undefined,
    { shown: true, wm: (w) => /FULLSCREEN/.test(netState(w)) && w.isKiosk() }],
  ['setSimpleFullScreen(true)', (w) => w.setSimpleFullScreen(true), undefined,
    { shown: true, wm: (w) => /FULLSCREEN/.test(netState(w)) && w.isSimpleFullScreen() }],
  ['setFullScreenable(false) then setFullScreen', (w) => { w.setFullScreenable(false); w.setFullScreen(true); return [w.isFullScreenable(), w.isFullScreen()]; }, [false, false], { shown: true }],
  ['setFullScreen()', (w) => w.setFullScreen(), throws(TypeError, INSUFFICIENT)],
  ['isNormal', (w) => w.isNormal(), true, { shown: true }],
  ['setAlwaysOnTop(true)', (w) => { w.setAlwaysOnTop(true); return w.isAlwaysOnTop(); }, true,
    { shown: true, wm: (w) => /_NET_WM_STATE_ABOVE/.test(netState(w)) }],
  ['setAlwaysOnTop(true, 5): 5 is the relative level', (w) => { w.setAlwaysOnTop(true, 5); return w.isAlwaysOnTop(); }, true],
  ['setAlwaysOnTop(false)', (w) => { w.setAlwaysOnTop(true); w.setAlwaysOnTop(false); return w.isAlwaysOnTop(); }, false,
    { shown: true, wm: (w) => !/_NET_WM_STATE_ABOVE/.test(netState(w)) }],
  ['setVisibleOnAllWorkspaces(true)', (w) => w.setVisibleOnAllWorkspaces(true), undefined,
    { shown: true, wm: (w) => w.isVisibleOnAllWorkspaces() && w.visibleOnAllWorkspaces }],
  ['setVisibleOnAllWorkspaces(true, "x") ignores a non-object', (w) => w.setVisibleOnAllWorkspaces(true, 'x'), undefined],
  ['setSkipTaskbar(true) has no effect here', (w) => w.setSkipTaskbar(true), undefined,
    { shown: true, wm: (w) => !/SKIP_TASKBAR/.test(netState(w)) }],
  ['setOpacity(0.5) keeps 1', (w) => { w.setOpacity(0.5); return w.getOpacity(); }, 1,
    { shown: true, wm: (w) => !/_NET_WM_WINDOW_OPACITY\(CARDINAL\)/.test(xprop(w, '_NET_WM_WINDOW_OPACITY')) }],
  ['setOpacity("a")', (w) => w.setOpacity('a'), throws(TypeError, conversion(0))],
  // Geometry.
  ['setBounds/getBounds', (w) => { w.setBounds({ x: 10, y: 20, width: 300, height: 200 }); return w.getBounds(); },
    satisfies((b) => b.width === 300 && b.height === 200, '300 by 200')],
  ['setBounds with a missing field', (w) => w.setBounds({ x: 0, y: 0, width: 10 }), throws(TypeError, conversion(0))],
  ['setBounds with NaN', (w) => w.setBounds({ x: NaN, y: 0, width: 10, height: 10 }), throws(TypeError, conversion(0))],
  ['setBounds with Infinity', (w) => w.setBounds({ x: 0, y: 0, width: Infinity, height: 10 }), throws(TypeError, conversion(0))],
  ['setBounds beyond 32 bits', (w) => w.setBounds({ x: 2 ** 31, y: 0, width: 10, height: 10 }), throws(TypeError, conversion(0))],
  ['setBounds(rect, "yes") ignores a non-boolean', (w) => w.setBounds({ x: 0, y: 0, width: 100, height: 100 }, 'yes'), undefined],
  ['getNormalBounds', (w) => { w.setSize(321, 123); return w.getNormalBounds(); },
    satisfies((b) => b.width === 321 && b.height === 123, '321 by 123')],
  ['setSize(10, 10) with a minimum of 200 by 100', (w) => { w.setMinimumSize(200, 100); w.setSize(10, 10); return w.getSize(); }, [200, 100]],
  ['setSize(-5, 50) uses width 0', (w) => { w.setMinimumSize(0, 0); w.setSize(-5, 50); return w.getSize()[1]; }, 50],
  ['setSize(1.5, 2)', (w) => w.setSize(1.5, 2), throws(TypeError, conversion(0))],
  ['setSize(100)', (w) => w.setSize(100), throws(TypeError, INSUFFICIENT)],
  ['setSize(NaN, 1)', (w) => w.setSize(NaN, 1), throws(TypeError, conversion(0))],
  ['setSize(1, Infinity)', (w) => w.setSize(1, Infinity), throws(TypeError, conversion(1))],
  ['setContentSize/getContentSize', (w) => { w.setContentSize(400, 300); return w.getContentSize(); }, [400, 300]],
  ['setContentSize(-1, 300) uses width 0', (w) => { w.setContentSize(-1, 300); return w.getContentSize()[1]; }, 300],
  ['setContentBounds/getContentBounds', (w) => { w.setContentBounds({ x: 30, y: 40, width: 250, height: 150 }); const b = w.getContentBounds(); return [b.width, b.height]; }, [250, 150]],
  ['setMinimumSize/getMinimumSize', (w) => { w.setMinimumSize(120, 80); return w.getMinimumSize(); }, [120, 80]],
  ['setMinimumSize(-3, 80) raises to 0', (w) => { w.setMinimumSize(-3, 80); return w.getMinimumSize(); }, [0, 80]],
  ['setMaximumSize/getMaximumSize', (w) => { w.setMaximumSize(900, 700); return w.getMaximumSize(); }, [900, 700]],
  ['setMaximumSize("a", 1)', (w) => w.setMaximumSize('a', 1), throws(TypeError, conversion(0))],
  ['setPosition/getPosition', (w) => { w.setPosition(50, 60); return w.getPosition(); },
    satisfies((p) => Array.isArray(p) && p.length === 2 && p.every(Number.isInteger), 'a pair of integers')],
  ['setPosition beyond 32 bits', (w) => w.setPosition(0, 2 ** 40), throws(TypeError, conversion(1))],
  ['center', (w) => w.center(), undefined],
  // The largest 32-bit values are taken without overflowing anywhere.
  ['setBounds at the 32-bit limits', (w) => w.setBounds({ x: MAX, y: MIN, width: MAX, height: MAX }), undefined, { shown: true }],
  ['setSize at the 32-bit limit', (w) => w.setSize(MAX, MAX), undefined, { shown: true }],
  ['setContentSize at the 32-bit limit', (w) => w.setContentSize(MAX, MAX), undefined, { shown: true }],
  ['setPosition at the 32-bit limits', (w) => w.setPosition(MIN, MAX), undefined, { shown: true }],
  ['setMinimumSize at the 32-bit limit', (w) => w.setMinimumSize(MAX, MAX), undefined, { shown: true }],
  ['setSheetOffset(10)', (w) => w.setSheetOffset(10), undefined],
  ['setSheetOffset(NaN)', (w) => w.setSheetOffset(NaN), throws(TypeError, conversion(0))],
  ['setSheetOffset(1, -Infinity)', (w) => w.setSheetOffset(1, -Infinity), throws(TypeError, conversion(1))],
  ['setSheetOffset()', (w) => w.setSheetOffset(), throws(TypeError, INSUFFICIENT)],
  ['setAspectRatio(1.5)', (w) => w.setAspectRatio(1.5), undefined],
  ['setAspectRatio(1, {width: 10, height: 20})', (w) => w.setAspectRatio(1, { width: 10, height: 20 }), undefined],
  ['setAspectRatio(1e308) is taken', (w) => w.setAspectRatio(1e308), undefined, { shown: true }],
  ['setAspectRatio(-1) is no ratio', (w) => w.setAspectRatio(-1), undefined, { shown: true }],
  ['setAspectRatio(1, {width: -5, height: 2 ** 31 - 1})', (w) => w.setAspectRatio(1, { width: -5, height: MAX }), undefined, { shown: true }],
  ['setAspectRatio(NaN)', (w) => w.setAspectRatio(NaN), throws(TypeError, conversion(0))],
  ['setAspectRatio(Infinity)', (w) => w.setAspectRatio(Infinity), throws(TypeError, conversion(0))],
  ['setShape', (w) => w.setShape([{ x: 0, y: 0, width: 10, height: 10 }]), undefined],
  ['setShape with a bad rectangle', (w) => w.setShape([{ x: 0 }]), throws(TypeError, conversion(0))],
  ['moveTop', (w) => w.moveTop(), undefined, { shown: true }],
  ['moveAbove("screen:1:0")', (w) => w.moveAbove('screen:1:0'), throws(Error, /^Invalid media source id$/)],
  ['moveAbove("junk")', (w) => w.moveAbove('junk'), throws(Error, /^Invalid media source id$/)],
  ['moveAbove(1)', (w) => w.moveAbove(1), throws(TypeError, conversion(0))],
  // A real window's id is good whether or not the stacking changes.
  ['moveAbove(its own id)', (w) => w.moveAbove(w.getMediaSourceId()), undefined],
  ['moveAbove(another hidden window)', (w) => {
    const other = new BaseWindow({ show: false });
    try { return w.moveAbove(other.getMediaSourceId()); } finally { other.destroy(); }
  }, undefined],
  ['moveAbove(a shown window), twice', (w) => {
    const other = new BaseWindow({ show: true });
    try { w.moveAbove(other.getMediaSourceId()); return w.moveAbove(other.getMediaSourceId()); } finally { other.destroy(); }
  }, undefined, { shown: true }],
  // Flags.
  ['setResizable(false)', (w) => { w.setResizable(false); return [w.isResizable(), w.resizable]; }, [false, false]],
  ['setMovable(false) stays movable', (w) => { w.setMovable(false); return w.isMovable(); }, true],
  ['setMinimizable(false) stays minimizable', (w) => { w.minimizable = false; return w.isMinimizable(); }, true],
  ['setMaximizable(false) stays maximizable', (w) => { w.setMaximizable(false); return w.maximizable; }, true],
  ['setClosable(false) stays closable', (w) => { w.closable = false; return w.isClosable(); }, true],
  ['setFocusable(false)', (w) => { w.setFocusable(false); return [w.isFocusable(), w.focusable]; }, [false, false]],
  ['isTabletMode', (w) => w.isTabletMode(), false],
  ['setHasShadow(false)', (w) => { w.setHasShadow(false); return [w.hasShadow(), w.shadow]; }, [false, false]],
  ['setDocumentEdited(true) keeps false', (w) => { w.setDocumentEdited(true); return w.documentEdited; }, false],
  ['setRepresentedFilename keeps ""', (w) => { w.setRepresentedFilename('/tmp/x'); return w.representedFilename; }, ''],
  ['setContentProtection(true)', (w) => w.setContentProtection(true), undefined],
  ['flashFrame(true)', (w) => w.flashFrame(true), undefined, { shown: true }],
  // Title, colours, icons.
  ['setTitle/getTitle', (w) => { w.setTitle('Höhe ✓'); return [w.getTitle(), w.title]; }, ['Höhe ✓', 'Höhe ✓'],
    { shown: true, wm: (w) => xprop(w, '_NET_WM_NAME').includes('"Höhe ✓"') }],
  ['title property', (w) => { w.title = 'T2'; return w.getTitle(); }, 'T2'],
  ['setTitle(5)', (w) => w.setTitle(5), throws(TypeError, conversion(0))],
  ['setBackgroundColor("#80ff0000") drops the alpha', (w) => { w.setBackgroundColor('#80ff0000'); return w.getBackgroundColor(); }, '#FF0000'],
  ['setBackgroundColor("#f0f8") is ARGB', (w) => { w.setBackgroundColor('#f0f8'); return w.getBackgroundColor(); }, '#00FF88'],
  ['setBackgroundColor("blue")', (w) => { w.setBackgroundColor('blue'); return w.getBackgroundColor(); }, '#0000FF'],
  ['setBackgroundColor of no colour is white', (w) => { w.setBackgroundColor('no colour'); return w.getBackgroundColor(); }, '#FFFFFF'],
  ['setIcon(image)', (w) => w.setIcon(red), undefined,
    { shown: true, wm: (w) => /_NET_WM_ICON\(CARDINAL\)/.test(xprop(w, '_NET_WM_ICON')) }],
  ['setIcon(missing path)', (w) => w.setIcon('/nonexistent/icon.png'), throws(Error, /Failed to load image from path/)],
  ['setIcon(7)', (w) => w.setIcon(7), throws(Error, /^Argument must be a file path or a NativeImage$/)],
  ['setOverlayIcon(null, "d")', (w) => w.setOverlayIcon(null, 'd'), undefined],
  ['setOverlayIcon(3, "d")', (w) => w.setOverlayIcon(3, 'd'), throws(TypeError, conversion(0))],
  ['setProgressBar(0.5)', (w) => w.setProgressBar(0.5), undefined],
  ['setProgressBar(0.5, {mode: "Error"})', (w) => w.setProgressBar(0.5, { mode: 'Error' }), undefined],
  ['setProgressBar("x")', (w) => w.setProgressBar('x'), throws(TypeError, conversion(0))],
  ['accessibleTitle starts empty', (w) => w.accessibleTitle, ''],
  ['accessibleTitle round trip', (w) => { w.accessibleTitle = 'Zugänglich'; return w.accessibleTitle; }, 'Zugänglich'],
  // Input.
  ['setIgnoreMouseEvents(true)', (w) => w.setIgnoreMouseEvents(true, { forward: true }), undefined,
    { shown: true, wm: (w) => inputShape(w) === '[[0,0,1,1]]' }],
  ['setIgnoreMouseEvents(false)', (w) => { w.setIgnoreMouseEvents(true); w.setIgnoreMouseEvents(false); }, undefined,
    { shown: true, wm: (w) => inputShape(w) === '[[0,0,240,160]]' }],
  // Relations and views.
  ['getParentWindow of none', (w) => w.getParentWindow(), null],
  ['getChildWindows of none', (w) => w.getChildWindows(), []],
  ['isModal', (w) => w.isModal(), false],
  ['setParentWindow()', (w) => w.setParentWindow(), throws(TypeError, INSUFFICIENT)],
  ['setParentWindow(undefined)', (w) => { w.setParentWindow(undefined); return w.getParentWindow(); }, null],
  ['setParentWindow({})', (w) => w.setParentWindow({}), throws(Error, /^Must pass BaseWindow instance or null$/)],
  ['setParentWindow(a view)', (w) => w.setParentWindow(new View()), throws(Error, /^Must pass BaseWindow instance or null$/)],
  ['setParentWindow on a modal window', () => {
    const parent = new BaseWindow({ show: false });
    const modal = new BaseWindow({ show: false, modal: true, parent });
    try { return modal.setParentWindow(null); } finally { modal.destroy(); parent.destroy(); }
  }, throws(Error, /^Can not be called for modal window$/)],
  ['setContentView/getContentView', (w) => { const v = new View(); w.setContentView(v); return w.getContentView() === v; }, true],
  ['getContentView of none', (w) => w.getContentView(), null],
  ['setContentView(ImageView)', (w) => { const v = new ImageView(); w.setContentView(v); return w.getContentView() === v; }, true],
  ['setContentView({})', (w) => w.setContentView({}), throws(TypeError, conversion(0))],
  ['setContentView(another window)', (w) => w.setContentView(w), throws(TypeError, conversion(0))],
  // Menus.
  ['a new window shows the application menu', (w) => [w.isMenuBarVisible(), Menu.getApplicationMenu() !== null], [true, true]],
  ['a menu bar grows a window sized by its content', () => {
    const win = new BaseWindow({ show: false, useContentSize: true, width: 300, height: 200 });
    try {
      win.removeMenu();
      const height = win.getSize()[1];
      win.setMenu(Menu.buildFromTemplate([{ label: 'A' }]));
      return [win.getContentSize(), win.getSize()[1] - height];
    } finally {
      win.destroy();
    }
  }, [[300, 200], 25]],
  ['setMenu(undefined)', (w) => w.setMenu(undefined), throws(TypeError, /^Invalid Menu$/)],
  ['setMenu({})', (w) => w.setMenu({}), throws(TypeError, /^Invalid Menu$/)],
  ['setMenu()', (w) => w.setMenu(), throws(TypeError, INSUFFICIENT)],
  ['setMenu(menu)', (w) => { w.setMenu(Menu.buildFromTemplate([{ label: 'File', submenu: [{ label: 'Open' }] }])); return w.menuBarVisible; }, true],
  ['setMenu(empty menu) shows none', (w) => { w.setMenu(new Menu()); return w.isMenuBarVisible(); }, false],
  ['setMenu(null) removes it', (w) => { w.setMenu(Menu.buildFromTemplate([{ label: 'A' }])); w.setMenu(null); return w.isMenuBarVisible(); }, false],
  ['removeMenu', (w) => { w.setMenu(Menu.buildFromTemplate([{ label: 'A' }])); w.removeMenu(); return w.isMenuBarVisible(); }, false],
  // Menu bar without a menu.
  ['setAutoHideMenuBar(true)', (w) => { w.setAutoHideMenuBar(true); return [w.isMenuBarAutoHide(), w.autoHideMenuBar]; }, [true, true]],
  ['menu bar is not visible without a menu', (w) => { w.removeMenu(); w.setMenuBarVisibility(true); return w.menuBarVisible; }, false],
  // Other platforms' methods.
  ['getMediaSourceId', (w) => w.getMediaSourceId(), satisfies((id, w) => id === `window:${xid(w)}:0`, 'window:<xid>:0')],
  ['getNativeWindowHandle is 4 bytes', (w) => { const b = w.getNativeWindowHandle(); return [Buffer.isBuffer(b), b.length]; }, [true, 4]],
  ['setVibrancy(5)', (w) => w.setVibrancy(5), undefined],
  ['setBackgroundMaterial("mica")', (w) => w.setBackgroundMaterial('mica'), undefined],
  ['setBackgroundMaterial()', (w) => w.setBackgroundMaterial(), throws(TypeError, INSUFFICIENT)],
  ['_setTouchBarItems([])', (w) => w._setTouchBarItems([{}]), undefined],
  ['_setTouchBarItems("x")', (w) => w._setTouchBarItems('x'), throws(TypeError, conversion(0))],
  ['_refreshTouchBarItem("a")', (w) => w._refreshTouchBarItem('a'), undefined],
  ['_setEscapeTouchBarItem(1)', (w) => w._setEscapeTouchBarItem(1), throws(TypeError, conversion(0))],
  ['previewFile("/tmp/x")', (w) => w.previewFile('/tmp/x'), undefined],
  ['closeFilePreview', (w) => w.closeFilePreview(), undefined],
  ['setThumbarButtons', (w) => w.setThumbarButtons([]), false],
  // Receivers.
  ['a method on a plain object', () => BaseWindow.prototype.getTitle.call({}), throws(TypeError, DESTROYED)],
  ['a method on a view', () => BaseWindow.prototype.getTitle.call(new View()), throws(TypeError, /^Illegal invocation/)],
  ['BaseWindow() without new', () => BaseWindow(), throws(Error, /^Requires constructor call$/)],
  ['View() without new', () => View(), throws(Error, /^Requires constructor call$/)],
  ['ImageView() without new', () => ImageView(), throws(Error, /^Requires constructor call$/)],
  ['ImageView is a View', () => new ImageView() instanceof View, true],
  ['ImageView.setImage(image, path, null, undefined)', () => {
    const v = new ImageView();
    v.setImage(red); v.setImage(null); v.setImage(undefined);
  }, undefined],
  ['ImageView.setImage(5)', () => new ImageView().setImage(5), throws(TypeError, conversion(0))],
  // After destruction.
  ['destroy then getTitle', (w) => { w.destroy(); return w.getTitle(); }, throws(TypeError, DESTROYED)],
  ['destroy then id', (w) => { w.destroy(); return w.id; }, throws(TypeError, DESTROYED)],
  ['destroy then accessibleTitle', (w) => { w.destroy(); return w.accessibleTitle; }, throws(TypeError, DESTROYED)],
  // Listeners that destroy their window while it is busy with it.
  ...['close', 'closed', 'show', 'hide', 'maximize', 'resize', 'move', 'always-on-top-changed'].map((event) => [
    `destroy() inside a ${event} listener`, (w) => {
      w.on(event, () => w.destroy());
      const actions = [() => w.show(), () => w.setSize(300, 200), () => w.setPosition(30, 30),
        () => w.setAlwaysOnTop(true), () => w.maximize(), () => w.hide(), () => w.close()];
      for (const action of actions) if (!w.isDestroyed()) action();
      return w.isDestroyed();
    }, true, { shown: event === 'maximize' || event === 'resize' || event === 'move' }]),
  ['destroy twice', (w) => { w.destroy(); w.destroy(); return w.isDestroyed(); }, true],
];

// The rectangles of the window's X input shape.
const INPUT_SHAPE = path.join(__dirname, '..', 'support', 'input-shape.py');
const inputShape = (win) =>
  execFileSync(INPUT_SHAPE, [String(xid(win))]).toString().trim();

function outcome(fn) {
  try {
    return { value: fn() };
  } catch (error) {
    return { error };
  }
}

function describe(result) {
  if (result.error) return `${result.error.constructor.name}: ${result.error.message}`;
  return JSON.stringify(result.value);
}

function compare(result, expected, win) {
  if (expected && expected.throws) {
    const { type, message } = expected.throws;
    if (!result.error) return 'expected an error';
    if (!(result.error instanceof type) || !message.test(result.error.message)) {
      return `expected ${type.name} matching ${message}`;
    }
    return null;
  }
  if (result.error) return 'expected no error';
  if (expected && expected.satisfies) {
    return expected.satisfies(result.value, win) ? null : `expected ${expected.what}`;
  }
  try {
    assert.deepStrictEqual(result.value, expected);
    return null;
  } catch {
    return `expected ${JSON.stringify(expected)}`;
  }
}

async function settle(predicate) {
  try {
    await waitFor(predicate, 'the window manager');
    return true;
  } catch {
    return false;
  }
}

runWhenReady(async () => {
  let failures = 0;
  const ids = new Set();
  for (const [label, call, expected, options = {}] of rows) {
    const win = new BaseWindow({ show: false, width: 240, height: 160 });
    ids.add(win.id);
    if (options.shown) {
      win.show();
      await settle(() => /_NET_FRAME_EXTENTS\(CARDINAL\)/.test(xprop(win, '_NET_FRAME_EXTENTS')));
    }
    if (options.before) {
      options.before(win);
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    const result = outcome(() => call(win));
    let problem = compare(result, expected, win);
    if (!problem && options.wm && !(await settle(() => options.wm(win)))) {
      problem = 'the X server does not show it';
    }
    if (problem) {
      failures++;
      console.error(`FAIL ${label}: got ${describe(result)}; ${problem}`);
    }
    if (!win.isDestroyed()) win.destroy();
  }
  // Ids grow by one per window and are never given again.
  assert.strictEqual(ids.size, rows.length);
  if (failures) failNow(new Error(`${failures} of ${rows.length} rows failed`));
  assert.strictEqual(BaseWindow.getAllWindows().length, 0);
  console.log(`${rows.length} rows passed`);
});

