'use strict';

// webFrame.getResourceUsage() from what the renderer holds: the images,
// the external classic and module scripts, the web fonts and the style
// sheets a page loaded, with their fetched and decoded sizes; a font no
// rule uses any more is kept but not live. The kinds the engine never
// holds (XSL, other) stay empty.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout, waitFor } = require('../support/gui');
const png = require('../support/png');

const fontFile = path.join(__dirname, '..', '..', 'fixtures', 'web', 'node_modules',
  '@fontsource', 'roboto', 'files', 'roboto-latin-400-normal.woff2');

function writePage(dir) {
  const image = png.encode(30, 20, (x) => [x * 8, 0, 0, 255]);
  fs.writeFileSync(path.join(dir, 'picture.png'), image);
  const classic = 'window.classicRan = true;\n';
  const module = 'window.moduleRan = true;\nexport const unused = 1;\n';
  fs.writeFileSync(path.join(dir, 'classic.js'), classic);
  fs.writeFileSync(path.join(dir, 'module.mjs'), module);
  fs.copyFileSync(fontFile, path.join(dir, 'face.woff2'));
  fs.writeFileSync(path.join(dir, 'page.html'), `<!doctype html><html><head>
    <style id="fonts">@font-face { font-family: Face; src: url(face.woff2) format("woff2") }
      p { font-family: Face }</style>
    <script src="classic.js"></script>
    <script type="module" src="module.mjs"></script>
    </head><body><p>Some text in the face</p><img src="picture.png"></body></html>`);
  return { image: image.length, scripts: classic.length + module.length };
}

runWhenReady(async () => {
  const dir = fs.mkdtempSync(path.join(process.env.KESTRUNE_TEST_TMP, 'usage-'));
  const sizes = writePage(dir);
  const font = fs.statSync(fontFile).size;
  const win = new BrowserWindow({
    show: true, width: 400, height: 300,
    webPreferences: { nodeIntegration: true, contextIsolation: false },
  });
  const contents = win.webContents;
  const usage = () => contents.executeJavaScript(
    'require("kestrune").webFrame.getResourceUsage()');
  try {
    await withTimeout(contents.loadFile(path.join(dir, 'page.html')), 'the page');
    // Layout loads the face the text uses.
    await waitFor(async () => (await usage()).fonts.count === 1, 'the face loaded');
    await waitFor(() => contents.executeJavaScript(
      'document.images[0].complete && !!window.moduleRan'), 'the image and the module');
    const shown = await usage();
    const empty = { count: 0, size: 0, liveSize: 0 };
    assert.deepStrictEqual(shown.images, { count: 1, size: sizes.image, liveSize: sizes.image });
    assert.deepStrictEqual(shown.scripts, { count: 2, size: sizes.scripts, liveSize: sizes.scripts });
    assert.deepStrictEqual(shown.fonts, { count: 1, size: font, liveSize: font });
    const sheet = await contents.executeJavaScript('document.getElementById("fonts").textContent.length');
    assert.deepStrictEqual([shown.cssStyleSheets.count, shown.cssStyleSheets.size,
      shown.cssStyleSheets.liveSize], [1, sheet, sheet]);
    assert.deepStrictEqual([shown.xslStyleSheets, shown.other], [empty, empty]);

    // Without the rule the face is kept, used by nothing.
    await contents.executeJavaScript('document.getElementById("fonts").remove();' +
      'new Promise(requestAnimationFrame)');
    const unused = await usage();
    assert.deepStrictEqual([unused.fonts.count, unused.fonts.size, unused.fonts.liveSize],
      [1, font, 0]);
    assert.strictEqual(unused.cssStyleSheets.count, 0);

  } finally {
    win.destroy();
  }
});
