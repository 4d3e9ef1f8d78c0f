'use strict';

// webContents.savePage in its three forms, of a page from a loopback
// server whose script changed its document: the HTML alone (the DOM as it
// is, references to the web), the HTML with its files in "<name>_files"
// (which shows the same page again once the server is gone: compared on
// screen), and one MHTML file with every part.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout, waitFor, captureWindow } = require('../support/gui');
const png = require('../support/png');

const dir = fs.mkdtempSync(path.join(process.env.KESTRUNE_TEST_TMP, 'saved-'));
const picture = png.encode(40, 40, (x, y) => (x < 20 ? [230, 30, 30, 255] : [30, 30, 230, 255]));
const files = {
  '/page.html': ['text/html', `<!doctype html><html><head><title>to save</title>
    <link rel="stylesheet" href="css/look.css"></head>
    <body><h1 id="head">Saved page</h1><img id="pic" src="img/pic.png" width="120" height="120">
    <script src="app.js"></script></body></html>`],
  '/css/look.css': ['text/css', 'body { background: rgb(20, 160, 60); margin: 0 } h1 { color: white }'],
  '/img/pic.png': ['image/png', picture],
  '/app.js': ['text/javascript',
    "const p = document.createElement('p'); p.id = 'added'; p.textContent = 'made by script'; document.body.appendChild(p);"],
};

// What a window shows of the page, as numbers to compare.
async function looks(win) {
  await waitFor(() => win.webContents.mainFrame.executeJavaScript(
    "document.readyState === 'complete' && document.getElementById('pic').complete"), 'the page');
  return win.webContents.mainFrame.executeJavaScript(`({
    background: getComputedStyle(document.body).backgroundColor,
    picture: document.getElementById('pic').naturalWidth,
    added: document.querySelectorAll('#added').length,
    text: document.getElementById('head').textContent })`);
}

runWhenReady(async () => {
  const server = http.createServer((req, res) => {
    const file = files[req.url];
    if (!file) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': file[0] });
    res.end(file[1]);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const win = new BrowserWindow({ width: 400, height: 300, x: 0, y: 0, title: 'original' });
  await withTimeout(win.loadURL(`${base}/page.html`), 'the page');
  const original = await looks(win);
  assert.deepStrictEqual(original, { background: 'rgb(20, 160, 60)', picture: 40, added: 1, text: 'Saved page' });

  const wc = win.webContents;
  await assert.rejects(wc.savePage('relative.html', 'HTMLOnly'), { message: 'Path must be absolute' });
  assert.throws(() => wc.savePage(path.join(dir, 'x.html'), 'pdf'), TypeError);
  assert.deepStrictEqual(fs.readdirSync(dir), []);

  // Two saves at once, each with its own promise; mixed-case types.
  const only = path.join(dir, 'only.html');
  const complete = path.join(dir, 'page.html');
  await withTimeout(Promise.all([wc.savePage(only, 'HTMLOnly'), wc.savePage(complete, 'htmlComplete')]),
    'the saves');
  const onlyText = fs.readFileSync(only, 'utf8');
  assert.match(onlyText, /^<!DOCTYPE html>/);
  assert.match(onlyText, /<p id="added">made by script<\/p>/, 'the document as the script left it');
  assert.ok(onlyText.includes(`src="${base}/img/pic.png"`), 'references resolved against the page');
  assert.ok(!fs.existsSync(path.join(dir, 'only_files')));
  assert.ok(!fs.existsSync(`${only}.crdownload`));

  const folder = path.join(dir, 'page_files');
  assert.deepStrictEqual(fs.readdirSync(folder).sort(), ['app.js', 'look.css', 'pic.png']);
  assert.ok(fs.readFileSync(path.join(folder, 'pic.png')).equals(picture));
  const completeText = fs.readFileSync(complete, 'utf8');
  assert.ok(completeText.includes('src="page_files/pic.png"'));
  assert.ok(completeText.includes('href="page_files/look.css"'));

  // A name without an extension keeps its folder name.
  const bare = path.join(dir, 'bare');
  await withTimeout(wc.savePage(bare, 'htmlcomplete'), 'the save');
  assert.ok(fs.existsSync(path.join(dir, 'bare_files', 'pic.png')));

  const mhtml = path.join(dir, 'page.mhtml');
  await withTimeout(wc.savePage(mhtml, 'MHTML'), 'the MHTML save');
  const archive = fs.readFileSync(mhtml, 'latin1');
  assert.match(archive, /^From: /);
  const boundary = /boundary="([^"]+)"/.exec(archive)[1];
  const parts = archive.split(`--${boundary}`).slice(1, -1).map((part) => {
    const [head, body] = part.split('\r\n\r\n');
    return { location: /Content-Location: (\S+)/.exec(head)[1], type: /Content-Type: (\S+)/.exec(head)[1],
      body: Buffer.from(body.replace(/\s+/g, ''), 'base64') };
  });
  assert.deepStrictEqual(parts.map((p) => [p.location, p.type]).sort(), [
    [`${base}/app.js`, 'text/javascript'], [`${base}/css/look.css`, 'text/css'],
    [`${base}/img/pic.png`, 'image/png'], [`${base}/page.html`, 'text/html']]);
  assert.ok(parts.find((p) => p.type === 'image/png').body.equals(picture));
  assert.match(parts.find((p) => p.type === 'text/html').body.toString(), /id="added"/);

  // The saved complete page shows what the original showed, without the
  // server. The script ran again in the copy, so its paragraph is there
  // twice there.
  await new Promise((resolve) => server.close(resolve));
  // A search by title on the shared display can trip over other tests'
  // windows that come and go: tried again until it reads the window.
  const capture = () => {
    try { return captureWindow('to save'); } catch { return null; }
  };
  let shot = null;
  await waitFor(() => (shot = capture()) !== null, 'a picture of the page');
  win.destroy();
  const copy = new BrowserWindow({ width: 400, height: 300, x: 0, y: 0 });
  await withTimeout(copy.loadFile(complete), 'the saved page');
  const again = await looks(copy);
  assert.deepStrictEqual(again, { ...original, added: 2 });
  // Painting may lag behind the load on a busy machine: the same pixels
  // within the wait.
  const points = [[5, 5], [30, 140], [90, 140], [300, 140]];
  const same = () => {
    const copyShot = capture();
    return copyShot !== null && points.every(([x, y]) => String(copyShot.rgb(x, y)) === String(shot.rgb(x, y)));
  };
  await waitFor(same, 'the copy to paint what the original did');
  // The points differ from each other (background, both halves of the
  // picture): matching them says something.
  assert.strictEqual(new Set(points.map(([x, y]) => String(shot.rgb(x, y)))).size >= 3, true);
  copy.destroy();
});
