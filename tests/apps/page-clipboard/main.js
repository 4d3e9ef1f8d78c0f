'use strict';

// navigator.clipboard of a page against the clipboard module of the main
// process: text and markup written on one side are read on the other, and
// the browser refuses a page that has not the focus or whose session's
// permission check says no. On a display of its own: the clipboard and
// the focus are the display's.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, clipboard, session } = require('kestrune');
const { waitFor, withTimeout, runWhenReady } = require('../support/gui');

runWhenReady(async () => {
  const ses = session.fromPartition('clip');
  let allow = new Set(['clipboard-read', 'clipboard-sanitized-write']);
  const asked = [];
  ses.setPermissionCheckHandler((contents, permission) => {
    asked.push(permission);
    return allow.has(permission);
  });
  const win = new BrowserWindow({ width: 300, height: 200, webPreferences: { partition: 'clip' } });
  await withTimeout(win.loadFile(path.join(__dirname, 'page.html')), 'page loaded');
  win.focus();
  await waitFor(() => win.isFocused(), 'the window focused');
  const page = (code) => win.webContents.mainFrame.executeJavaScript(
    `(async () => { try { return await (async () => { ${code} })(); } ` +
    `catch (e) { return e.name + ': ' + e.message; } })()`);

  // Text both ways.
  assert.strictEqual(await page("await navigator.clipboard.writeText('from the page'); return 'ok'"), 'ok');
  assert.strictEqual(clipboard.readText(), 'from the page');
  clipboard.writeText('from main \u2713');
  assert.strictEqual(await page('return navigator.clipboard.readText()'), 'from main \u2713');
  assert.deepStrictEqual(asked, ['clipboard-sanitized-write', 'clipboard-read']);

  // Markup both ways, as clipboard items.
  clipboard.writeHTML('<b>bold</b> text');
  assert.strictEqual(await page(`
    const [item] = await navigator.clipboard.read();
    return [item.types.includes('text/html'), await (await item.getType('text/html')).text(),
            (await item.getType('text/html')).type].join('|');`),
  'true|<b>bold</b> text|text/html');
  assert.strictEqual(await page(`
    await navigator.clipboard.write([new ClipboardItem({
      'text/html': new Blob(['<i>slanted</i>'], { type: 'text/html' }) })]);
    return 'ok';`), 'ok');
  assert.ok(clipboard.readHTML().includes('<i>slanted</i>'), clipboard.readHTML());

  // What the page may not do.
  const cases = [
    ["return new ClipboardItem({ 'text/plain': 'a' }).getType('image/png')",
      'NotFoundError: The type was not found'],
    ["return navigator.clipboard.write([new ClipboardItem({ 'image/png': new Blob(['x']) })])",
      'NotAllowedError: Type image/png not supported on write.'],
    ['return new ClipboardItem({})', "TypeError: Failed to construct 'ClipboardItem': Empty dictionary argument"],
    ['return navigator.clipboard.write([{}])',
      "TypeError: Failed to execute 'write' on 'Clipboard': Failed to convert value to 'ClipboardItem'."],
    ["return [ClipboardItem.supports('text/plain'), ClipboardItem.supports('image/gif')].join()", 'true,false'],
  ];
  for (const [code, expected] of cases) assert.strictEqual(await page(code), expected, code);

  // The session says no: nothing read, nothing written.
  allow = new Set();
  clipboard.writeText('kept');
  const refused = 'NotAllowedError: The page may not use the clipboard now (it needs the focus ' +
    "and the session's permission).";
  assert.strictEqual(await page('return navigator.clipboard.readText()'), refused);
  assert.strictEqual(await page("return navigator.clipboard.writeText('overwritten')"), refused);
  assert.strictEqual(clipboard.readText(), 'kept');

  // Another window has the focus: refused as well.
  allow = new Set(['clipboard-read', 'clipboard-sanitized-write']);
  const other = new BrowserWindow({ width: 200, height: 100 });
  other.focus();
  await waitFor(() => other.isFocused() && !win.isFocused(), 'the other window focused');
  assert.strictEqual(await page('return navigator.clipboard.readText()'), refused);
  other.destroy();
  win.destroy();
});
