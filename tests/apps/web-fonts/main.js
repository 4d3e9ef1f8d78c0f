'use strict';

// A page styled with a real web font package (its own unmodified CSS,
// unicode-range subsets, WOFF2 with WOFF after it) shows its text in that
// font once loaded; the package's WOFF file of the same face, named by
// another rule, measures the same; a missing font leaves the next family.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, waitFor, withTimeout } = require('../support/gui');
const { grabScreen } = require('../support/pixels');

const roboto = path.join(__dirname, '../../fixtures/web/node_modules/@fontsource/roboto');
const url = (file) => pathToFileURL(path.join(roboto, file)).href;
const text = 'Hamburgefonstiv 0123';

function page() {
  const span = (id, family) =>
    `<div><span id=${id} style="font-family:${family}">${text}</span></div>`;
  return `<!DOCTYPE html><html><head>
    <link rel=stylesheet href="${url('400.css')}">
    <style>
      @font-face { font-family: 'Same Face'; src: url("${url('files/roboto-latin-400-normal.woff')}") format('woff'); }
      @font-face { font-family: Missing; src: url(nowhere.woff2) format('woff2'); }
      body { margin: 8px; font-size: 32px; background: white; color: black; }
    </style></head><body>
    ${span('web', "Roboto, monospace")}
    ${span('woff', "'Same Face', monospace")}
    ${span('missing', "Missing, monospace")}
    ${span('fallback', 'monospace')}
    ${span('sans', 'sans-serif')}
    </body></html>`;
}

runWhenReady(async () => {
  assert.ok(fs.existsSync(path.join(roboto, '400.css')), 'tools/setup installs @fontsource/roboto');
  const file = path.join(process.env.KESTRUNE_TEST_TMP, 'fonts.html');
  fs.writeFileSync(file, page());
  const win = new BrowserWindow({ show: true, x: 20, y: 20, width: 600, height: 400, useContentSize: true });
  win.removeMenu();
  await withTimeout(win.loadFile(file), 'the page loaded');
  const widths = async () => JSON.parse(await withTimeout(win.webContents.mainFrame.executeJavaScript(
    `JSON.stringify(Object.fromEntries(['web', 'woff', 'missing', 'fallback', 'sans'].map(
      (id) => [id, document.getElementById(id).getBoundingClientRect().width])))`), 'widths'));
  let seen = await widths();
  assert.ok(seen.fallback > 0, JSON.stringify(seen));
  // Both fonts come in after the first layout.
  for (let i = 0; i < 100 && (seen.web === seen.fallback || seen.woff === seen.fallback); i++) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    seen = await widths();
  }
  assert.notStrictEqual(seen.web, seen.fallback, JSON.stringify(seen));
  assert.notStrictEqual(seen.web, seen.sans, JSON.stringify(seen));
  assert.strictEqual(seen.woff, seen.web, JSON.stringify(seen));
  assert.strictEqual(seen.missing, seen.fallback, JSON.stringify(seen));
  // What the window shows, saved as web-fonts.png for people to look at.
  await waitFor(() => win.isVisible(), 'the window shown');
  await new Promise((resolve) => setTimeout(resolve, 300));
  grabScreen('web-fonts', ...Object.values(win.getContentBounds()));
  win.destroy();
});
