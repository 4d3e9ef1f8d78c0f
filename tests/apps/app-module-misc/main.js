'use strict';

// The app entries that answer from the application's identity and the
// platform without other effects: locales, login items, the user agent and
// the entries other desktops need.
const assert = require('node:assert');
const { app } = require('kestrune');
const { check } = require('../support/check');

check(() => {
  assert.throws(() => app.getSystemLocale(), {
    name: 'Error',
    message: 'app.getSystemLocale() can only be called after app is ready',
  });
  // The test runs under LANG=en_US.UTF-8.
  assert.strictEqual(app.getLocaleCountryCode(), 'US');
  assert.deepStrictEqual(app.getPreferredSystemLanguages().slice(0, 2),
    ['en-US', 'en-US']);
  assert.ok(!app.getPreferredSystemLanguages().some((l) => /^c$/i.test(l)));
  // The executable is named "kestrune": not a packaged application.
  assert.strictEqual(app.isPackaged, false);

  const settings = app.getLoginItemSettings({ openAtLogin: true, args: ['x'] });
  assert.deepStrictEqual(Object.entries(settings), [
    ['openAtLogin', false], ['openAsHidden', false], ['restoreState', false],
    ['wasOpenedAtLogin', false], ['wasOpenedAsHidden', false],
  ]);
  assert.strictEqual(app.setLoginItemSettings({ openAtLogin: true }), undefined);
  assert.deepStrictEqual(app.getLoginItemSettings(), settings);

  assert.strictEqual(app.isEmojiPanelSupported(), false);
  assert.strictEqual(app.addRecentDocument('/tmp/x'), undefined);
  assert.strictEqual(app.clearRecentDocuments(), undefined);
  assert.strictEqual(app.focus({ steal: true }), undefined);

  // The default user agent names the application; a fallback replaces it
  // until it is cleared again.
  const defaultAgent = app.userAgentFallback;
  assert.match(defaultAgent,
    /^Mozilla\/5\.0 \(X11; Linux x86_64\) .* app-module-misc\/3\.2\.1 Chrome\/\S+ Kestrune\/\S+ Safari\/537\.36$/);
  app.userAgentFallback = 'Custom/1.0';
  assert.strictEqual(app.userAgentFallback, 'Custom/1.0');
  app.userAgentFallback = '';
  assert.strictEqual(app.userAgentFallback, defaultAgent);
})();

app.whenReady().then(check(() => {
  // The application menu through app: the default one, then the script's.
  const { Menu, MenuItem } = require('kestrune');
  assert.ok(app.applicationMenu instanceof Menu);
  assert.strictEqual(app.applicationMenu, Menu.getApplicationMenu());
  const menu = new Menu();
  menu.append(new MenuItem({ label: 'Only' }));
  app.applicationMenu = menu;
  assert.strictEqual(Menu.getApplicationMenu(), menu);
  assert.strictEqual(app.applicationMenu, menu);
  assert.throws(() => { app.applicationMenu = {}; }, { name: 'TypeError', message: 'Invalid menu' });
  assert.strictEqual(app.applicationMenu, menu);
  app.applicationMenu = null;
  assert.strictEqual(Menu.getApplicationMenu(), null);

  assert.strictEqual(app.getSystemLocale(), 'en-US');
  assert.strictEqual(app.getLocale(), 'en-US');
  app.quit();
}));
