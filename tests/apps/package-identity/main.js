'use strict';

// package.json gives the application its name (productName over name,
// trimmed), version, desktop name and path.
const assert = require('node:assert');
const { app } = require('kestrune');
const { check } = require('../support/check');

check(() => {
  assert.strictEqual(app.getName(), 'My App');
  assert.strictEqual(app.name, 'My App');
  assert.strictEqual(app.getVersion(), '1.2.0');
  assert.strictEqual(process.env.CHROME_DESKTOP, 'My App.desktop');
  assert.strictEqual(app.getAppPath(), __dirname);
  // require('kestrune') and its aliases are one object.
  assert.strictEqual(require('kestrune/main'), require('kestrune'));
  assert.strictEqual(require('kestrune/common'), require('kestrune'));
  // Its modules, each once, in the documented order (of those that exist).
  const kOrder = ['nativeImage', 'shell', 'app', 'autoUpdater', 'BaseWindow',
    'BrowserView', 'BrowserWindow', 'clipboard', 'contentTracing', 'crashReporter',
    'desktopCapturer', 'dialog', 'globalShortcut', 'ipcMain', 'Menu', 'MenuItem',
    'MessageChannelMain', 'nativeTheme', 'net', 'netLog', 'Notification',
    'powerMonitor', 'powerSaveBlocker', 'pushNotifications', 'protocol',
    'safeStorage', 'screen', 'session', 'ShareMenu', 'systemPreferences',
    'TouchBar', 'Tray', 'utilityProcess', 'View', 'webContents', 'WebContentsView',
    'webFrameMain', 'ImageView'];
  const names = Object.keys(require('kestrune'));
  assert.ok(names.includes('app'));
  assert.deepStrictEqual(names, kOrder.filter((name) => names.includes(name)));

  app.name = 'Renamed';
  assert.strictEqual(app.getName(), 'Renamed');
  app.setVersion('2.0.0-beta');
  assert.strictEqual(app.getVersion(), '2.0.0-beta');

  assert.strictEqual(app.isReady(), false);
  // The same promise, whoever asks.
  assert.strictEqual(app.whenReady(), app.whenReady());
})();

app.whenReady().then(check(() => {
  assert.strictEqual(app.isReady(), true);
  app.quit();
}));
