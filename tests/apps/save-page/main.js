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
const solid = (rgb) => png.encode(8, 8, () => [...rgb, 255]);
// Files only style sheets name (one through an @import), one only a style
// attribute names, and a frame whose script changed its document.
const box = 'position: absolute; width: 40px; height: 40px';
const files = {
  '/page.html': ['text/html', `<!doctype html><html><head><title>to save</title>
    <link rel="stylesheet" href="css/look.css">
    <style>#inline { background-image: url(img/inline.png) }</style></head>
    <body><h1 id="head">Saved page</h1><img id="pic" src="img/pic.png" width="120" height="120">
    <iframe id="sub" src="frame.html" style="position: absolute; left: 250px; top: 10px; width: 100px; height: 60px; border: 0"></iframe>
    <div id="sheet" style="${box}; left: 250px; top: 200px"></div>
    <div id="imported" style="${box}; left: 300px; top: 200px"></div>
    <div id="inline" style="${box}; left: 350px; top: 200px"></div>
    <div id="attr" style="${box}; left: 250px; top: 250px; background-image: url('img/attr.png')"></div>
    <script src="app.js"></script></body></html>`],
  '/frame.html': ['text/html', `<!doctype html><html><body style="margin: 0; background: rgb(200, 200, 0)">
    <p id="inner">from the server</p><img src="img/pic.png" width="10" height="10">
    <script>document.getElementById('inner').textContent = 'changed in frame';</script></body></html>`],
  '/css/look.css': ['text/css', `@import "parts/more.css";
    body { background: rgb(20, 160, 60); margin: 0 } h1 { color: white }
    #sheet { background-image: url(../img/sheet.png) }`],
  '/css/parts/more.css': ['text/css', '#imported { background-image: url("../../img/imported.png") }'],
  '/img/pic.png': ['image/png', picture],
  '/img/sheet.png': ['image/png', solid([250, 130, 0])],
  '/img/imported.png': ['image/png', solid([120, 0, 160])],
  '/img/inline.png': ['image/png', solid([0, 200, 220])],
  '/img/attr.png': ['image/png', solid([255, 255, 255])],
  '/app.js': ['text/javascript',
    "const p = document.createElement('p'); p.id = 'added'; p.textContent = 'made by script'; document.body.appendChild(p);"],
};

// What a window shows of the page, as numbers to compare.
async function looks(win) {
  await waitFor(() => win.webContents.mainFrame.executeJavaScript(
    "document.readyState === 'complete' && document.getElementById('pic').complete"), 'the page');
  const frame = () => win.webContents.mainFrame.frames[0];
  await waitFor(() => frame() && frame().executeJavaScript(
    "document.readyState === 'complete' && document.getElementById('inner') !== null"), 'the frame');
  return {
    ...await win.webContents.mainFrame.executeJavaScript(`({
      background: getComputedStyle(document.body).backgroundColor,
      picture: document.getElementById('pic').naturalWidth,
      added: document.querySelectorAll('#added').length,
      text: document.getElementById('head').textContent })`),
    frame: await frame().executeJavaScript(
      "document.getElementById('inner').textContent + ' / ' + getComputedStyle(document.body).backgroundColor"),
  };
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
  assert.deepStrictEqual(original, { background: 'rgb(20, 160, 60)', picture: 40, added: 1, text: 'Saved page',
    frame: 'changed in frame / rgb(200, 200, 0)' });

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
  assert.ok(onlyText.includes(`src="${base}/frame.html"`), 'the frame from the web');
  assert.ok(onlyText.includes(`url(&quot;${base}/img/attr.png&quot;)`) || onlyText.includes(`url("${base}/img/attr.png")`),
    'a style attribute resolved against the page');
  assert.ok(onlyText.includes(`url("${base}/img/inline.png")`), 'a style element resolved against the page');
  assert.ok(!fs.existsSync(path.join(dir, 'only_files')));
  assert.ok(!fs.existsSync(`${only}.crdownload`));

  const folder = path.join(dir, 'page_files');
  assert.deepStrictEqual(fs.readdirSync(folder).sort(), ['app.js', 'attr.png', 'frame.html', 'imported.png',
    'inline.png', 'look.css', 'more.css', 'pic.png', 'sheet.png']);
  assert.ok(fs.readFileSync(path.join(folder, 'pic.png')).equals(picture));
  assert.ok(fs.readFileSync(path.join(folder, 'imported.png')).equals(files['/img/imported.png'][1]));
  const completeText = fs.readFileSync(complete, 'utf8');
  assert.ok(completeText.includes('src="page_files/pic.png"'));
  assert.ok(completeText.includes('href="page_files/look.css"'));
  assert.ok(completeText.includes('src="page_files/frame.html"'));
  assert.ok(completeText.includes('url("page_files/inline.png")'));
  // Sheets and the frame live in the folder: they name its files plainly.
  const sheetText = fs.readFileSync(path.join(folder, 'look.css'), 'utf8');
  assert.ok(sheetText.includes('@import url("more.css")'), sheetText);
  assert.ok(sheetText.includes('url("sheet.png")'), sheetText);
  assert.ok(fs.readFileSync(path.join(folder, 'more.css'), 'utf8').includes('url("imported.png")'));
  const frameText = fs.readFileSync(path.join(folder, 'frame.html'), 'utf8');
  assert.ok(frameText.includes('src="pic.png"'), frameText);
  assert.ok(frameText.includes('changed in frame'), 'the frame as its script left it');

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
    const id = /Content-ID: <([^>]+)>/.exec(head);
    return { location: /Content-Location: (\S+)/.exec(head)[1], type: /Content-Type: (\S+)/.exec(head)[1],
      id: id && id[1], body: Buffer.from(body.replace(/\s+/g, ''), 'base64') };
  });
  assert.deepStrictEqual(parts.map((p) => [p.location, p.type]).sort(), [
    [`${base}/app.js`, 'text/javascript'], [`${base}/css/look.css`, 'text/css'],
    [`${base}/css/parts/more.css`, 'text/css'], [`${base}/frame.html`, 'text/html'],
    [`${base}/img/attr.png`, 'image/png'], [`${base}/img/imported.png`, 'image/png'],
    [`${base}/img/inline.png`, 'image/png'], [`${base}/img/pic.png`, 'image/png'],
    [`${base}/img/sheet.png`, 'image/png'], [`${base}/page.html`, 'text/html']]);
  const part = (location) => parts.find((p) => p.location === `${base}${location}`);
  assert.ok(part('/img/pic.png').body.equals(picture));
  const mainPart = part('/page.html').body.toString();
  assert.match(mainPart, /id="added"/);
  // The frame's part is the one its element names by content id.
  const framePart = part('/frame.html');
  assert.ok(framePart.id && mainPart.includes(`src="cid:${framePart.id}"`), mainPart);
  assert.match(framePart.body.toString(), /changed in frame/);
  assert.ok(part('/css/look.css').body.toString().includes(`url("${base}/img/sheet.png")`));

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
  const points = [[5, 5], [30, 140], [90, 140], [300, 140], [270, 40], [260, 240], [310, 240], [360, 240],
    [260, 285]];
  const same = () => {
    const copyShot = capture();
    return copyShot !== null && points.every(([x, y]) => String(copyShot.rgb(x, y)) === String(shot.rgb(x, y)));
  };
  await waitFor(same, 'the copy to paint what the original did');
  // The points differ from each other (background, both halves of the
  // picture, frame and the four boxes of sheets and styles): matching them
  // says something.
  assert.ok(new Set(points.map(([x, y]) => String(shot.rgb(x, y)))).size >= 8,
    JSON.stringify(points.map(([x, y]) => shot.rgb(x, y))));
  copy.destroy();
});
