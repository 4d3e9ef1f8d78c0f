'use strict';

// A page loads the Roboto package's font files through FontFace (one by
// its URL, one from its bytes), adds them to document.fonts and waits for
// document.fonts.ready: its text then shows in Roboto, as wide as the same
// face declared by @font-face, and the set's events and promises tell it.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout, waitFor } = require('../support/gui');
const { grabScreen } = require('../support/pixels');

const roboto = path.join(__dirname, '../../fixtures/web/node_modules/@fontsource/roboto/files');
const url = (file) => pathToFileURL(path.join(roboto, file)).href;
const text = 'Hamburgefonstiv 0123';

function page() {
  const span = (id, family) => `<div><span id=${id} style="font-family:${family}">${text}</span></div>`;
  return `<!DOCTYPE html><html><head><style>
      @font-face { font-family: 'Declared'; src: url("${url('roboto-latin-400-normal.woff2')}") format('woff2'); }
      body { margin: 8px; font-size: 32px; background: white; color: black; }
    </style></head><body>
    ${span('script', "'Script Roboto', monospace")}
    ${span('bold', "'Script Roboto', monospace; font-weight: 700")}
    ${span('declared', "Declared, monospace")}
    ${span('fallback', 'monospace')}
    <script>
      window.events = [];
      for (const type of ['loading', 'loadingdone', 'loadingerror'])
        document.fonts.addEventListener(type, (e) =>
          window.events.push(type + ':' + e.fontfaces.map((f) => f.family + ' ' + f.weight).join(',')));
    </script>
    </body></html>`;
}

runWhenReady(async () => {
  assert.ok(fs.existsSync(path.join(roboto, 'roboto-latin-400-normal.woff2')), 'tools/setup installs @fontsource/roboto');
  const file = path.join(process.env.KESTRUNE_TEST_TMP, 'font-loading.html');
  fs.writeFileSync(file, page());
  const win = new BrowserWindow({ show: true, x: 20, y: 20, width: 600, height: 300, useContentSize: true });
  win.removeMenu();
  await withTimeout(win.loadFile(file), 'the page loaded');
  const run = (script) => withTimeout(win.webContents.mainFrame.executeJavaScript(script), script.slice(0, 60));
  const bold = fs.readFileSync(path.join(roboto, 'roboto-latin-700-normal.woff'));
  const seen = JSON.parse(await run(`(async () => {
    const regular = new FontFace('Script Roboto', 'url("${url('roboto-latin-400-normal.woff2')}") format("woff2")');
    const bytes = Uint8Array.from(atob('${bold.toString('base64')}'), (c) => c.charCodeAt(0));
    const bold = new FontFace('Script Roboto', bytes, { weight: '700' });
    const before = { regular: regular.status, size: document.fonts.size };
    document.fonts.add(regular).add(bold);
    const check = document.fonts.check('32px "Script Roboto"');
    const loaded = await document.fonts.load('32px "Script Roboto"', 'H');
    await document.fonts.ready;
    const missing = new FontFace('Script Roboto', 'url(nowhere.woff2)', { style: 'italic' });
    document.fonts.add(missing);
    const error = await missing.load().then(() => 'loaded', (e) => e.name);
    await document.fonts.ready;
    const width = (id) => document.getElementById(id).getBoundingClientRect().width;
    return JSON.stringify({
      before, check, error,
      loaded: loaded.map((f) => f.weight),
      statuses: [...document.fonts].map((f) => f.status),
      ready: document.fonts.status,
      widths: { script: width('script'), bold: width('bold'), declared: width('declared'), fallback: width('fallback') },
      events: window.events,
    });
  })()`));
  assert.deepStrictEqual(seen.before, { regular: 'unloaded', size: 0 });
  assert.strictEqual(seen.check, false);
  assert.deepStrictEqual(seen.loaded, ['normal', '700']);
  assert.strictEqual(seen.error, 'NetworkError');
  assert.deepStrictEqual(seen.statuses, ['loaded', 'loaded', 'error']);
  assert.strictEqual(seen.ready, 'loaded');
  // Roboto, not the fallback: as wide as the declared face.
  const { script, bold: wide, declared, fallback } = seen.widths;
  assert.notStrictEqual(script, fallback, JSON.stringify(seen.widths));
  assert.strictEqual(script, declared, JSON.stringify(seen.widths));
  assert.notStrictEqual(wide, fallback, JSON.stringify(seen.widths));
  // Rounds of loading then loadingdone (the declared face may take one
  // of its own), loadingerror after the round the missing file ended.
  const { events } = seen;
  assert.ok(events.includes('loadingdone:Script Roboto normal'), JSON.stringify(events));
  assert.strictEqual(events[events.length - 1], 'loadingerror:Script Roboto normal', JSON.stringify(events));
  events.filter((e) => !e.startsWith('loadingerror')).forEach((e, i) =>
    assert.ok(e.startsWith(i % 2 ? 'loadingdone:' : 'loading:'), JSON.stringify(events)));
  // What the window shows, saved as page-font-loading.png for people to look at.
  await waitFor(() => win.isVisible(), 'the window shown');
  await new Promise((resolve) => setTimeout(resolve, 300));
  grabScreen('page-font-loading', ...Object.values(win.getContentBounds()));
  win.destroy();
});
