'use strict';

// PDF documents navigated to in a window open in the built-in viewer: its
// pages drawn as the document says, the page count, moving between pages,
// zoom, documents from the network and from in-memory sessions, and the
// error page of a document that is not one.
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { BrowserWindow, session } = require('kestrune');
const { runWhenReady, waitFor, withTimeout } = require('../support/gui');

const VIEWER = 'chrome-extension://mhjfbmdgcfjbbpaeojofohoefgiehjai/index.html';
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrune-pdf-'));

// A PDF of letter-size pages, page i filled with colours[i] in a box from
// (72, 72) to (540, 720) in PDF points and titled with its number.
function makePdf(colours) {
  const objects = [];
  const add = (text) => { objects.push(text); return objects.length; };
  const catalog = add(null);
  const pagesObj = add(null);
  const font = add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>');
  const kids = [];
  colours.forEach(([r, g, b], i) => {
    const content = `${r} ${g} ${b} rg 72 72 468 648 re f 0 0 0 rg BT /F1 36 Tf 72 740 Td (Page ${i + 1}) Tj ET`;
    const stream = add(`<< /Length ${content.length} >>\nstream\n${content}\nendstream`);
    kids.push(add(`<< /Type /Page /Parent ${pagesObj} 0 R /MediaBox [0 0 612 792] ` +
      `/Contents ${stream} 0 R /Resources << /Font << /F1 ${font} 0 R >> >> >>`));
  });
  objects[catalog - 1] = `<< /Type /Catalog /Pages ${pagesObj} 0 R >>`;
  objects[pagesObj - 1] = `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(' ')}] /Count ${kids.length} >>`;
  let out = '%PDF-1.4\n';
  const offsets = [];
  objects.forEach((text, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${text}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) out += `${String(offset).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

const RED = [1, 0, 0];
const GREEN = [0, 0.6, 0];
const BLUE = [0, 0, 1];

function rgbAt(image, x, y) {
  const { width } = image.getSize();
  const bitmap = image.toBitmap();
  const i = (y * width + x) * 4;
  return [bitmap[i + 2], bitmap[i + 1], bitmap[i]];
}

const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 40);

function viewerWindow(ses) {
  const win = new BrowserWindow({
    show: false, width: 900, height: 700, useContentSize: true,
    webPreferences: ses ? { session: ses } : {},
  });
  win.removeMenu();
  return win;
}

const state = (win) => win.webContents.executeJavaScript(`(async () => {
  await window.pdfViewer.ready;
  return {
    error: window.pdfViewer.error,
    pages: window.pdfViewer.pages.length,
    current: window.pdfViewer.current,
    count: document.getElementById('count').textContent,
    input: document.getElementById('page').value,
    zoom: document.getElementById('zoom').textContent,
    width: window.pdfViewer.pages.length ? window.pdfViewer.pages[0].img.offsetWidth : 0,
    firstDrawn: window.pdfViewer.pages.length > 0 && window.pdfViewer.pages[0].img.complete &&
      window.pdfViewer.pages[0].img.naturalWidth > 0,
    title: document.title,
  };
})()`);

// The colour in the middle of the page image `index` (0-based) on screen.
async function pageColour(win, index) {
  const rect = await win.webContents.executeJavaScript(`(() => {
    const r = window.pdfViewer.pages[${index}].img.getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
  })()`);
  const image = await win.webContents.capturePage();
  return rgbAt(image, rect.x, rect.y);
}

async function aFileOpensInTheViewer() {
  const file = path.join(dir, 'three pages.pdf');
  fs.writeFileSync(file, makePdf([RED, GREEN, BLUE]));
  const win = viewerWindow();
  await withTimeout(win.loadFile(file), 'the PDF file');
  assert.ok(win.webContents.getURL().startsWith(VIEWER + '?stream='), win.webContents.getURL());
  await waitFor(async () => (await state(win)).firstDrawn, 'page 1 drawn');
  const first = await state(win);
  assert.deepStrictEqual(
    { error: first.error, pages: first.pages, current: first.current, count: first.count,
      input: first.input, zoom: first.zoom, title: first.title },
    { error: '', pages: 3, current: 1, count: '/ 3', input: '1', zoom: '100%', title: 'three pages.pdf' });
  // Letter width (612 points) at 96 pixels to 72 points.
  assert.strictEqual(first.width, 816);
  await waitFor(async () => near(await pageColour(win, 0), [255, 0, 0]), 'page 1 red on screen');

  // The page's words lie over where the page draws them, and a selection
  // of them reads the page's text.
  const words = await win.webContents.executeJavaScript(`(async () => {
    const page = window.pdfViewer.pages[0];
    await page.wordsReady;
    const r = page.img.getBoundingClientRect();
    // Inside "Page 1", drawn from x 72 with its baseline at y 740 (points
    // from the bottom), at 96 pixels to 72 points.
    const at = (x, y) => {
      const e = document.elementFromPoint(r.left + x * 4 / 3, r.top + (792 - y) * 4 / 3);
      return e && e.parentNode === page.layer ? e.textContent : null;
    };
    const range = document.createRange();
    range.setStart(page.layer.firstChild, 0);
    range.setEnd(page.layer.childNodes[1].firstChild, 1);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    return { heading: at(85, 745), number: at(176, 745), blank: at(300, 760),
      selected: getSelection().toString() };
  })()`);
  assert.deepStrictEqual(words, { heading: 'Page ', number: '1 ', blank: null, selected: 'Page 1' });
  // Page 1 with its heading selected, for a person to look at.
  await win.webContents.executeJavaScript(
    'new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
  const shot = await win.webContents.capturePage();
  fs.writeFileSync(path.join(os.tmpdir(), 'kestrune-pdf-viewer-page1.png'), shot.toPNG());

  // Next and previous, and a number typed into the bar, move between the
  // pages (never past the first or the last), and the bar follows.
  const click = (id) => `document.getElementById('${id}').click()`;
  const type = (text) => `(() => { const input = document.getElementById('page');
    input.value = '${text}'; input.dispatchEvent(new Event('change')); })()`;
  const steps = [
    ['next', click('next'), 2, [0, 153, 0]], ['next', click('next'), 3, [0, 0, 255]],
    ['next', click('next'), 3, [0, 0, 255]], ['prev', click('prev'), 2, [0, 153, 0]],
    ['prev', click('prev'), 1, [255, 0, 0]], ['prev', click('prev'), 1, [255, 0, 0]],
    ['typed 3', type('3'), 3, [0, 0, 255]], ['typed 0', type('0'), 1, [255, 0, 0]],
    ['typed 99', type('99'), 3, [0, 0, 255]], ['typed x', type('x'), 1, [255, 0, 0]],
  ];
  for (const [button, action, page, colour] of steps) {
    await win.webContents.executeJavaScript(action);
    await waitFor(async () => (await state(win)).current === page, `${button} to page ${page}`);
    assert.strictEqual((await state(win)).input, String(page), `${button} to page ${page}`);
    await waitFor(async () => near(await pageColour(win, page - 1), colour),
      `page ${page} drawn after ${button}`);
  }

  // Zoom in and out changes the pages' size on screen, in steps.
  for (const [button, zoom, width] of [['zoom-in', '125%', 1020], ['zoom-in', '150%', 1224],
    ['zoom-out', '125%', 1020], ['zoom-out', '100%', 816], ['zoom-out', '75%', 612]]) {
    await win.webContents.executeJavaScript(`document.getElementById('${button}').click()`);
    const after = await state(win);
    assert.deepStrictEqual([after.zoom, after.width], [zoom, width], button);
  }
  // What the viewer's document answers, by request: a page out of range or
  // a name that is none is not found, and a zoom past every screen is
  // drawn no larger than 8192 pixels a side.
  const answers = await win.webContents.executeJavaScript(`(async () => {
    const base = '_doc/' + new URLSearchParams(location.search).get('stream') + '/';
    const size = (url) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve([img.naturalWidth, img.naturalHeight]);
      img.onerror = () => resolve('failed');
      img.src = url;
    });
    return {
      page0: await size(base + '0.png'),
      page4: await size(base + '4.png'),
      named: await size(base + 'x.png'),
      deeper: await fetch(base + '1.png/x').then((r) => r.status, () => 'failed'),
      halfScale: await size(base + '2.png?scale=0.5'),
      hugeScale: await size(base + '3.png?scale=15.9'),
      badScale: await size(base + '3.png?scale=abc'),
    };
  })()`);
  assert.deepStrictEqual(answers, {
    page0: 'failed', page4: 'failed', named: 'failed', deeper: 'failed',
    halfScale: [306, 396], hugeScale: [6331, 8192], badScale: [612, 792],
  });
  // The viewer is built in: it is not one of the session's extensions.
  assert.deepStrictEqual(session.defaultSession.getAllExtensions(), []);
  win.destroy();
}

async function otherSourcesAndBrokenDocuments() {
  const pdf = makePdf([BLUE]);
  const server = http.createServer((request, response) => {
    const headers = { 'Content-Type': 'application/pdf' };
    if (request.url === '/saved.pdf') headers['Content-Disposition'] = 'attachment';
    response.writeHead(200, headers);
    response.end(pdf);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  try {
    // From the network, with a name that does not say PDF, and in an
    // in-memory session.
    for (const ses of [undefined, session.fromPartition('pdf-in-memory')]) {
      const win = viewerWindow(ses);
      await withTimeout(win.loadURL(`${base}/report?id=7`), 'the served PDF');
      assert.ok(win.webContents.getURL().startsWith(VIEWER), win.webContents.getURL());
      await waitFor(async () => (await state(win)).firstDrawn, 'served page drawn');
      assert.strictEqual((await state(win)).pages, 1);
      await waitFor(async () => near(await pageColour(win, 0), [0, 0, 255]), 'served page blue');
      win.destroy();
    }
    // One the server says to save is a download, not shown.
    {
      const win = viewerWindow();
      const downloaded = new Promise((resolve) => session.defaultSession.once('will-download',
        (event, item) => { resolve(item.getURL()); item.cancel(); }));
      win.loadURL(`${base}/saved.pdf`).catch(() => {});
      assert.strictEqual(await withTimeout(downloaded, 'the attachment saved'), `${base}/saved.pdf`);
      assert.ok(!win.webContents.getURL().startsWith(VIEWER), win.webContents.getURL());
      win.destroy();
    }
    // A document that is not a PDF gets the viewer's error, not a crash.
    const broken = path.join(dir, 'broken.pdf');
    fs.writeFileSync(broken, '%PDF-1.4\nthis is not a document\n');
    const win = viewerWindow();
    await withTimeout(win.loadFile(broken), 'the broken PDF');
    const shown = await state(win);
    assert.match(shown.error, /^This PDF document could not be opened: /);
    assert.strictEqual(shown.pages, 0);
    const text = await win.webContents.executeJavaScript(
      "document.getElementById('error').hidden ? '' : document.getElementById('error').textContent");
    assert.strictEqual(text, shown.error);
    // Pages of a stream that the viewer was never given are not found.
    const missing = await win.webContents.executeJavaScript(
      "fetch('_doc/00000000000000000000000000000001/info').then((r) => r.status, (e) => 'failed')");
    assert.notStrictEqual(missing, 200);
    win.destroy();
  } finally {
    server.close();
  }
}

runWhenReady(async () => {
  await aFileOpensInTheViewer();
  await otherSourcesAndBrokenDocuments();
});
