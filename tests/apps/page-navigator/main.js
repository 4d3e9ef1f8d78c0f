'use strict';

// What navigator tells a real page (the session's user agent and
// languages), and document.cookie of a file: page, which keeps none and
// must not cost the page its renderer.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, session } = require('kestrune');
const { runWhenReady } = require('../support/gui');

runWhenReady(async () => {
  const ses = session.fromPartition('nav');
  ses.setUserAgent('TestAgent/2.0 (X11)', 'de-DE,de,en');
  const win = new BrowserWindow({ show: false, webPreferences: { partition: 'nav' } });
  await win.loadFile(path.join(__dirname, 'page.html'));
  const frame = win.webContents.mainFrame;
  const seen = await frame.executeJavaScript(`({
    userAgent: navigator.userAgent,
    language: navigator.language,
    languages: navigator.languages,
    onLine: typeof navigator.onLine,
    cookieEnabled: navigator.cookieEnabled,
    cores: navigator.hardwareConcurrency > 0,
    cookie: (document.cookie = 'a=1; Path=/', document.cookie),
  })`);
  assert.deepStrictEqual(seen, {
    userAgent: 'TestAgent/2.0 (X11)',
    language: 'de-DE',
    languages: ['de-DE', 'de', 'en'],
    onLine: 'boolean',
    cookieEnabled: true,
    cores: true,
    cookie: '',
  });
  // The renderer lived through it and still answers.
  assert.strictEqual(await frame.executeJavaScript('1 + 1'), 2);
  assert.deepStrictEqual(await ses.cookies.get({}), []);
  win.destroy();
});
