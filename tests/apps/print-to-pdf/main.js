'use strict';

// printToPDF: the page laid out for print media on the paper asked for,
// with its page breaks, @page rules, header and footer templates, page
// ranges and background graphics, checked with poppler's tools on the
// PDF; the option checks and error texts; requests of several pages one
// after the other; the page's print events around the job.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { app, BrowserWindow } = require('kestrune');
const { failNow } = require('../support/check');
const { rendererForgeryPath } = require('../support/renderer-forgery');

const page = (name) => path.join(__dirname, 'pages', name);
const tmp = process.env.KESTRUNE_TEST_TMP || fs.mkdtempSync('/tmp/print-to-pdf-');
let written = 0;

function pdfFile(bytes) {
  const file = path.join(tmp, `doc${++written}.pdf`);
  fs.writeFileSync(file, bytes);
  return file;
}

function info(bytes) {
  const out = execFileSync('pdfinfo', [pdfFile(bytes)]).toString();
  const pages = Number(/^Pages:\s+(\d+)/m.exec(out)[1]);
  const [, w, h] = /^Page size:\s+([\d.]+) x ([\d.]+) pts/m.exec(out);
  return { pages, size: [Math.round(Number(w)), Math.round(Number(h))] };
}

// The text of each page.
function pageTexts(bytes) {
  const out = execFileSync('pdftotext', ['-layout', pdfFile(bytes), '-']).toString();
  return out.split('\f').slice(0, -1).map((text) => text.replace(/\s+/g, ' ').trim());
}

// [r, g, b] of a point of page 1 (in CSS pixels at 96 dpi).
function pixelOfFirstPage(bytes, x, y) {
  const out = execFileSync('pdftoppm', ['-r', '96', '-f', '1', '-l', '1', '-x', String(x),
    '-y', String(y), '-W', '1', '-H', '1', pdfFile(bytes)]);
  // A PPM: "P6", the size and the depth, then the pixel.
  const pixel = out.subarray(out.length - 3);
  return [...pixel];
}

async function checkLayout(win) {
  await win.loadFile(page('report.html'));
  const pdf = await win.webContents.printToPDF({});
  assert.ok(Buffer.isBuffer(pdf));
  // Letter paper, each chapter (break-before: page, page-break-before:
  // always) on a page of its own.
  assert.deepStrictEqual(info(pdf), { pages: 3, size: [612, 792] });
  const texts = pageTexts(pdf);
  assert.match(texts[0], /PRINTTEXT shown in print only/);
  assert.doesNotMatch(texts.join(' '), /SCREENTEXT/);
  assert.match(texts[0], /North 120 South 95/);
  assert.doesNotMatch(texts[0], /Chapter two/);
  assert.match(texts[1], /^Chapter two Second page text SECONDPAGE$/);
  assert.match(texts[2], /^Chapter three Third page text THIRDPAGE$/);
  // Text stays text: its fonts are in the document.
  const fonts = execFileSync('pdffonts', [pdfFile(pdf)]).toString().split('\n').slice(2)
    .filter(Boolean);
  assert.ok(fonts.length > 0);
  for (const font of fonts) assert.match(font, /TrueType.* yes +yes +yes/);

  // The screen's layout is back afterwards.
  assert.strictEqual(await win.webContents.executeJavaScript(
    "getComputedStyle(document.querySelector('.screen-only')).display"), 'block');

  // Background graphics only when asked: the red card of page 1 (130 to
  // 180 px down, at 0.4 in margins).
  const probe = [100, 150];
  assert.deepStrictEqual(pixelOfFirstPage(pdf, ...probe), [255, 255, 255]);
  const withBackground = await win.webContents.printToPDF({ printBackground: true });
  const [r, g, b] = pixelOfFirstPage(withBackground, ...probe);
  assert.ok(r > 180 && g < 90 && b < 80, `card pixel ${[r, g, b]}`);
}

async function checkOptions(win) {
  await win.loadFile(page('report.html'));
  const cases = [
    { options: { landscape: true }, pages: 3, size: [792, 612] },
    { options: { pageSize: 'A4' }, pages: 3, size: [595, 842] },
    { options: { pageSize: 'a5' }, pages: 3, size: [420, 595] },
    { options: { pageSize: { width: 5, height: 7 } }, pages: 3, size: [360, 504] },
    { options: { pageRanges: '2-3' }, pages: 2, size: [612, 792], first: /SECONDPAGE/ },
    { options: { pageRanges: '1, 3' }, pages: 2, size: [612, 792], first: /PRINTTEXT/, last: /THIRDPAGE/ },
    { options: { pageRanges: '3-' }, pages: 1, size: [612, 792], first: /THIRDPAGE/ },
    // A tall margin leaves a small page: the first chapter no longer fits.
    { options: { margins: { top: 9, bottom: 0.5 } }, pages: 4, size: [612, 792] },
  ];
  for (const c of cases) {
    const pdf = await win.webContents.printToPDF(c.options);
    const what = JSON.stringify(c.options);
    assert.deepStrictEqual(info(pdf), { pages: c.pages, size: c.size }, what);
    const texts = pageTexts(pdf);
    if (c.first) assert.match(texts[0], c.first, what);
    if (c.last) assert.match(texts.at(-1), c.last, what);
  }

  // A tagged PDF has the page's structure; an untagged one none.
  const structure = (bytes) => execFileSync('pdfinfo', ['-struct', pdfFile(bytes)]).toString()
    .split('\n').map((line) => line.trim()).filter((line) => /^[A-Z]\w*( \(block\))?$/.test(line))
    .map((line) => line.split(' ')[0]);
  assert.deepStrictEqual(structure(await win.webContents.printToPDF({ generateTaggedPDF: true })),
    ['Document', 'H1', 'P', 'Table', 'TR', 'TD', 'TD', 'TR', 'TD', 'TD', 'H1', 'P', 'H1', 'P']);
  assert.deepStrictEqual(structure(await win.webContents.printToPDF({})), []);

  // Headers and footers from templates, with the page's values.
  const pdf = await win.webContents.printToPDF({
    displayHeaderFooter: true,
    margins: { top: 0.8, bottom: 0.8 },
    headerTemplate: '<div style="font-size:10px">HEAD <span class="title"></span></div>',
    footerTemplate: '<div style="font-size:10px">FOOT <span class="pageNumber"></span> of ' +
      '<span class="totalPages"></span> <span class="url"></span></div>',
  });
  const texts = pageTexts(pdf);
  const url = win.webContents.getURL();
  assert.strictEqual(texts.length, 3);
  texts.forEach((text, i) => {
    assert.ok(text.startsWith('HEAD Quarterly report'), text);
    assert.ok(text.endsWith(`FOOT ${i + 1} of 3 ${url}`), text);
  });
  // The default ones: date and title above, URL and page numbers below.
  const plain = pageTexts(await win.webContents.printToPDF({ displayHeaderFooter: true,
    pageRanges: '2-3' }));
  assert.match(plain[0], /^\d{1,2}\/\d{1,2}\/\d{4} Quarterly report Chapter two/);
  assert.ok(plain[1].endsWith(`${url} 2/2`), plain[1]);

  // The page's own @page size only when preferred; its margins always
  // (each 300 px block avoids breaks inside: one per 5 in page).
  await win.loadFile(page('sizes.html'));
  assert.deepStrictEqual(info(await win.webContents.printToPDF({ preferCSSPageSize: true })),
    { pages: 2, size: [288, 432] });
  const letter = await win.webContents.printToPDF({});
  assert.deepStrictEqual(info(letter), { pages: 1, size: [612, 792] });
  assert.deepStrictEqual(pageTexts(letter), ['LABELONE LABELTWO']);
}

// A real stylesheet's print utilities: what it hides in print and what it
// shows only there.
async function checkStylesheet(win) {
  await win.loadFile(page('bootstrap.html'));
  const pdf = await win.webContents.printToPDF({ printBackground: true });
  const [text] = pageTexts(pdf);
  assert.match(text, /^PRINTEDNOTE Invoice 42 Item Price Widget 10 Gadget 25$/);
  assert.deepStrictEqual(await win.webContents.executeJavaScript(
    "[...document.querySelectorAll('nav, .alert')].map((e) => getComputedStyle(e).display)"),
  ['flex', 'none']);
}

async function checkErrors(win) {
  await win.loadFile(page('report.html'));
  const contents = win.webContents;
  const cases = [
    [{ landscape: 'yes' }, TypeError, 'landscape must be a boolean'],
    [{ scale: '2' }, TypeError, 'scale must be a number'],
    [{ margins: 5 }, TypeError, 'margins must be a object'],
    [{ margins: { top: '1' } }, TypeError, 'margins.top must be a number'],
    [{ pageRanges: 3 }, TypeError, 'pageRanges must be a string'],
    [{ headerTemplate: {} }, TypeError, 'headerTemplate must be a string'],
    [{ pageSize: 'B7' }, Error, 'Invalid pageSize B7'],
    [{ pageSize: { width: 3 } }, TypeError, 'width and height properties are required for pageSize'],
    [{ pageSize: 12 }, TypeError, 'pageSize must be a string or an object'],
    [{ margins: { top: 11.01 } }, Error, 'margins must be less than or equal to pageSize'],
    [{ scale: 3 }, Error, 'Invalid print parameters: scale is outside of [0.1 - 2] range'],
    [{ margins: { left: -1 } }, Error, 'Invalid print parameters: left margin is negative'],
    [{ pageSize: { width: 0, height: 3 } }, Error, 'Invalid print parameters: paper width is zero or negative'],
    // Equal to the paper passes the script's check, not the builder's.
    [{ margins: { top: 11 } }, Error, 'Invalid print parameters: invalid print parameters: content area is empty'],
    [{ pageRanges: 'x-2' }, Error, 'Failed to generate PDF: Page range syntax error'],
    [{ pageRanges: '3-1' }, Error, 'Failed to generate PDF: Page range is invalid (start > end)'],
    [{ pageRanges: '9' }, Error, 'Failed to generate PDF: Page range exceeds page count'],
  ];
  for (const [options, type, message] of cases) {
    await assert.rejects(contents.printToPDF(options), (error) => {
      assert.strictEqual(error.constructor, type, message);
      assert.strictEqual(error.message, message);
      return true;
    });
  }
  // The options are read without a guard.
  await assert.rejects(contents.printToPDF(), TypeError);
  // Upper-case names are looked up in lower case.
  assert.deepStrictEqual(info(await contents.printToPDF({ pageSize: 'LEDGER' })).size, [1224, 792]);
}

async function checkQueueAndEvents() {
  const one = new BrowserWindow({ show: false });
  const two = new BrowserWindow({ show: false });
  await one.loadFile(page('report.html'));
  await two.loadFile(page('beforeprint.html'));
  // Together: one after the other, each with its own result; a refused
  // request does not hold the next one up.
  const results = await Promise.allSettled([
    one.webContents.printToPDF({ pageRanges: '7' }),
    two.webContents.printToPDF({}),
    one.webContents.printToPDF({ pageRanges: '1' }),
  ]);
  assert.strictEqual(results[0].status, 'rejected');
  assert.strictEqual(results[0].reason.message, 'Failed to generate PDF: Page range exceeds page count');
  assert.deepStrictEqual(info(results[2].value).pages, 1);
  // The page was told of printing, printed what its beforeprint handler
  // changed, and its own window.print() during the job printed nothing.
  assert.deepStrictEqual(pageTexts(results[1].value), ['PRINTING']);
  assert.deepStrictEqual(await two.webContents.executeJavaScript(
    '[seen, document.getElementById("state").textContent]'),
  [['beforeprint', 'afterprint'], 'screen']);
  one.destroy();
  two.destroy();
}

// A renderer asking for the print preview there is none of ends; the
// other pages print on.
async function checkForgedPreview(win) {
  const forger = new BrowserWindow({ show: false,
    webPreferences: { nodeIntegration: true, contextIsolation: false, sandbox: false } });
  await forger.loadURL('data:text/html,<title>forger</title>');
  const gone = new Promise((resolve) => forger.webContents.once('render-process-gone',
    (event, details) => resolve(details)));
  forger.webContents.executeJavaScript(
    `require(${JSON.stringify(rendererForgeryPath)}).forgePrintPreview(); 1`).catch(() => {});
  assert.strictEqual((await gone).reason, 'killed');
  forger.destroy();
  await win.loadFile(page('report.html'));
  assert.strictEqual(info(await win.webContents.printToPDF({})).pages, 3);
}

// Words keep their spaces in the text a reader extracts, links lead to
// their URLs and to their places in the document, pictures print with
// backgrounds off: tagged or not.
async function checkLinksAndText(win) {
  await win.loadFile(page('links.html'));
  for (const generateTaggedPDF of [false, true]) {
    const what = `tagged: ${generateTaggedPDF}`;
    const file = pdfFile(await win.webContents.printToPDF({ generateTaggedPDF }));
    const text = execFileSync('pdftotext', [file, '-']).toString();
    assert.match(text, /^hello world$/m, what);
    assert.match(text, /second page words/, what);
    const urls = execFileSync('pdfinfo', ['-url', file]).toString().split('\n').slice(1)
      .filter(Boolean).map((line) => line.trim().split(/\s+/));
    assert.deepStrictEqual(urls.map(([p, , url]) => `${p} ${url}`).sort(), [
      '1 https://example.com/guide?topic=print',
      `1 ${new URL('other.html', win.webContents.getURL()).href}`,
    ].sort(), what);
    const dests = execFileSync('pdfinfo', ['-dests', file]).toString();
    assert.match(dests, /^\s*2 \[ XYZ .*\] "part2"$/m, what);
    const images = execFileSync('pdfimages', ['-list', file]).toString().split('\n').slice(2)
      .filter(Boolean);
    assert.ok(images.some((line) => /^\s*1\s+\d+\s+image\s+8\s+8\s/.test(line)),
      `${what}: ${images}`);
  }
}

async function main() {
  await app.whenReady();
  const win = new BrowserWindow({ width: 800, height: 600, show: false });
  await checkLayout(win);
  await checkOptions(win);
  await checkStylesheet(win);
  await checkLinksAndText(win);
  await checkErrors(win);
  await checkQueueAndEvents();
  await checkForgedPreview(win);
  app.exit(0);
}

main().catch(failNow);
