'use strict';

// BrowserWindow: a BaseWindow showing one page, with the lookups that
// find windows by id, page or browser view and the page methods scripts
// call on the window.

const BaseWindow = require('./base-window');
const { isOptionsObject } = require('../../common/options-object');
// The pages made here have the page methods of the web contents module.
require('./web-contents');
const { BrowserWindow } = process._linkedBinding('kestrune_browser_window');

Object.setPrototypeOf(BrowserWindow.prototype, BaseWindow.prototype);

BrowserWindow.prototype._init = function () {
  BaseWindow.prototype._init.call(this);

  Object.defineProperty(this, 'id', { value: this.id, enumerable: true, writable: false });

  // Partial rectangles keep the rest of the current bounds; anything else
  // is for the native method to refuse.
  const setBounds = this.setBounds;
  this.setBounds = (bounds, ...rest) => {
    if (!isOptionsObject(bounds)) return setBounds.call(this, bounds, ...rest);
    setBounds.call(this, { ...this.getBounds(), ...bounds }, ...rest);
  };

  const app = require('./app');
  this.on('blur', (event) => app.emit('browser-window-blur', event, this));
  this.on('focus', (event) => app.emit('browser-window-focus', event, this));

  // The page hears when its window starts or stops being seen.
  const isVisible = () => this.isVisible() && !this.isMinimized();
  let visible = isVisible();
  const visibilityChanged = () => {
    const now = isVisible();
    if (now === visible) return;
    visible = now;
    const contents = this.webContents;
    if (contents && typeof contents.emit === 'function') {
      contents.emit('-window-visibility-change', now ? 'visible' : 'hidden');
    }
  };
  for (const name of ['show', 'hide', 'minimize', 'maximize', 'restore']) {
    this.on(name, visibilityChanged);
  }

  app.emit('browser-window-created', { preventDefault () {} }, this);

  Object.defineProperty(this, 'devToolsWebContents', {
    enumerable: true,
    configurable: false,
    get () { return this.webContents.devToolsWebContents; },
  });
};

const isBrowserWindow = (window) =>
  !!window && !!window.constructor && window.constructor.name === 'BrowserWindow';

BrowserWindow.fromId = (id) => {
  const window = BaseWindow.fromId(id);
  return isBrowserWindow(window) ? window : null;
};

BrowserWindow.getAllWindows = () => BaseWindow.getAllWindows().filter(isBrowserWindow);

BrowserWindow.getFocusedWindow = () => {
  for (const window of BrowserWindow.getAllWindows()) {
    if (window.isDestroyed()) continue;
    const contents = window.webContents;
    if (!contents || (typeof contents.isDestroyed === 'function' && contents.isDestroyed())) continue;
    if (window.isFocused() ||
        (typeof contents.isDevToolsFocused === 'function' && contents.isDevToolsFocused())) {
      return window;
    }
  }
  return null;
};

BrowserWindow.fromWebContents = (webContents) => {
  if (webContents && typeof webContents.getOwnerBrowserWindow === 'function') {
    return webContents.getOwnerBrowserWindow();
  }
  // The window whose page, or one of whose browser views' pages, it is.
  if (!webContents) return null;
  return BrowserWindow.getAllWindows().find((window) => !window.isDestroyed() &&
    (window.webContents === webContents ||
     window.getBrowserViews().some((view) => view.webContents === webContents))) || null;
};

BrowserWindow.fromBrowserView = (browserView) =>
  BrowserWindow.fromWebContents(browserView.webContents);

// The touch bar belongs to another desktop: a window here has none, and
// setting one changes nothing.
BrowserWindow.prototype.setTouchBar = function (touchBar) {};

// Page methods, called on the window's page as they are.
const pageMethods = [
  'loadURL', 'getURL', 'loadFile', 'reload', 'send', 'openDevTools', 'closeDevTools',
  'isDevToolsOpened', 'isDevToolsFocused', 'toggleDevTools', 'inspectElement',
  'inspectSharedWorker', 'inspectServiceWorker', 'showDefinitionForSelection',
  'capturePage', 'getBackgroundThrottling', 'setBackgroundThrottling',
];
for (const method of pageMethods) {
  BrowserWindow.prototype[method] = function (...args) {
    return this.webContents[method](...args);
  };
}

module.exports = BrowserWindow;
