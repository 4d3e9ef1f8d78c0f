'use strict';

// webContents.print() to the print service (a fake CUPS server on a local
// port): silent jobs reach the chosen or the default printer with the
// pages, copies and sides asked for; printer choice errors reach the
// callback; the option checks of the script side; getPrintersAsync. Then
// the system's print dialog, opened by print() and by the page's own
// window.print(), answered with xdotool.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { app, BrowserWindow } = require('kestrune');
const { failNow } = require('../support/check');
const { startFakePrintService } = require('../support/fake-print-service');
const { sleep, waitFor, withTimeout } = require('../support/gui');

const report = path.join(__dirname, '..', 'print-to-pdf', 'pages', 'report.html');
const tmp = process.env.KESTRUNE_TEST_TMP || fs.mkdtempSync('/tmp/print-to-printer-');
let written = 0;

function pdfOf(bytes) {
  const file = path.join(tmp, `job${++written}.pdf`);
  fs.writeFileSync(file, bytes);
  const out = execFileSync('pdfinfo', [file]).toString();
  const text = execFileSync('pdftotext', [file, '-']).toString();
  return {
    pages: Number(/^Pages:\s+(\d+)/m.exec(out)[1]),
    size: /^Page size:\s+([\d.]+ x [\d.]+) pts/m.exec(out)[1],
    texts: text.split('\f').slice(0, -1).map((t) => t.replace(/\s+/g, ' ').trim()),
  };
}

function print(contents, options) {
  return withTimeout(new Promise((resolve) => contents.print(options,
    (success, reason) => resolve([success, reason]))), 'the print callback');
}

// Windows whose name matches, by xdotool (empty when there are none).
function windowsNamed(name) {
  try {
    return execFileSync('xdotool', ['search', '--name', name]).toString().trim().split('\n');
  } catch {
    return [];
  }
}

async function checkSilentJobs(win, service) {
  const contents = win.webContents;
  // The named printer, with the copies, sides and colour asked for; the
  // document has the pages of the ranges (counted from 0).
  assert.deepStrictEqual(await print(contents, {
    silent: true, deviceName: 'lab', copies: 3, duplexMode: 'longEdge', color: false,
    pageRanges: [{ from: 1, to: 2 }],
  }), [true, '']);
  let job = service.jobs.at(-1);
  assert.strictEqual(job.printer, 'lab');
  assert.deepStrictEqual([job.attributes.copies, job.attributes.sides,
    job.attributes['print-color-mode'], job.complete],
  [[3], ['two-sided-long-edge'], ['monochrome'], true]);
  assert.strictEqual(job.attributes['document-format']?.[0] ?? 'application/pdf', 'application/pdf');
  let pdf = pdfOf(Buffer.concat(job.documents));
  assert.strictEqual(pdf.pages, 2);
  assert.match(pdf.texts[0], /SECONDPAGE/);
  assert.match(pdf.texts[1], /THIRDPAGE/);
  // A4 unless told otherwise.
  assert.strictEqual(pdf.size, '595.276 x 841.89');

  // No name: the service's default printer; a page size by name.
  assert.deepStrictEqual(await print(contents, { silent: true, pageSize: 'Letter', landscape: true }),
    [true, '']);
  job = service.jobs.at(-1);
  assert.deepStrictEqual([job.printer, job.attributes.copies, job.attributes.sides],
    ['office', [1], ['one-sided']]);
  pdf = pdfOf(Buffer.concat(job.documents));
  assert.deepStrictEqual([pdf.pages, pdf.size], [3, '792 x 612']);

  // Ranges without both ends are skipped; a header alone turns the header
  // and footer on, with it as the title.
  assert.deepStrictEqual(await print(contents, {
    silent: true, pageRanges: [{ from: 0, to: 0 }, { from: 2 }], header: 'HEADERTITLE',
  }), [true, '']);
  pdf = pdfOf(Buffer.concat(service.jobs.at(-1).documents));
  assert.strictEqual(pdf.pages, 1);
  assert.match(pdf.texts[0], /HEADERTITLE.*PRINTTEXT/);
  assert.doesNotMatch(pdf.texts[0], /file:/);

  // Two pages a sheet: the three pages on two turned sheets, the first
  // two side by side; the resolution goes to the printer.
  assert.deepStrictEqual(await print(contents, {
    silent: true, pagesPerSheet: 2, dpi: { horizontal: 300, vertical: 600 },
  }), [true, '']);
  job = service.jobs.at(-1);
  assert.deepStrictEqual(job.attributes['printer-resolution'], ['300x600dpi']);
  pdf = pdfOf(Buffer.concat(job.documents));
  assert.deepStrictEqual([pdf.pages, pdf.size], [2, '841.89 x 595.276']);
  assert.match(pdf.texts[0], /PRINTTEXT.*SECONDPAGE|SECONDPAGE.*PRINTTEXT/);
  assert.match(pdf.texts[1], /THIRDPAGE/);
  // A number for dpi is no choice: the printer's own resolution.
  assert.deepStrictEqual(await print(contents, { silent: true, dpi: 300 }), [true, '']);
  assert.strictEqual(service.jobs.at(-1).attributes['printer-resolution'], undefined);

  // The focused frame when it has a text selection, else the page.
  await contents.loadFile(path.join(__dirname, 'pages', 'framed.html'));
  const selectInFrame = (collapsed) => contents.executeJavaScript(`(() => {
    const frame = document.querySelector('iframe');
    const inner = frame.contentDocument;
    inner.getElementById('button').focus();
    inner.getSelection().selectAllChildren(inner.getElementById('inner'));
    if (${collapsed}) inner.getSelection().collapseToStart();
    return inner.activeElement.id === 'button' && inner.getSelection().toString();
  })()`);
  assert.strictEqual(await selectInFrame(false), 'INNERTEXT inside the frame');
  assert.deepStrictEqual(await print(contents, { silent: true }), [true, '']);
  pdf = pdfOf(Buffer.concat(service.jobs.at(-1).documents));
  assert.deepStrictEqual(pdf.texts, ['INNERTEXT inside the frame']);
  assert.strictEqual(await selectInFrame(true), '');
  assert.deepStrictEqual(await print(contents, { silent: true }), [true, '']);
  pdf = pdfOf(Buffer.concat(service.jobs.at(-1).documents));
  assert.match(pdf.texts[0], /^OUTERTEXT/);
  await contents.loadFile(report);

  // Printer choice failures reach the callback.
  const before = service.jobs.length;
  assert.deepStrictEqual(await print(contents, { silent: true, deviceName: 'nowhere' }),
    [false, 'Invalid deviceName provided']);
  service.printers.length = 0;
  assert.deepStrictEqual(await print(contents, { silent: true }),
    [false, 'No printers available on the network']);
  assert.strictEqual(service.jobs.length, before);
}

function checkScriptErrors(contents) {
  const cases = [
    [() => contents.print(null), TypeError, 'webContents.print(): Invalid print settings specified.'],
    [() => contents.print('x'), TypeError, 'webContents.print(): Invalid print settings specified.'],
    [() => contents.print({ pageSize: 'a4' }), Error, 'Unsupported pageSize: a4'],
    [() => contents.print({ pageSize: 7 }), Error, 'Unsupported pageSize: 7'],
    [() => contents.print({ pageSize: { width: 400 } }), Error,
      'height and width properties are required for pageSize'],
    [() => contents.print({ pageSize: { width: 351, height: 400 } }), RangeError,
      'height and width properties must be minimum 352 microns.'],
    [() => contents._print(5), Error, 'webContents.print(): Invalid print settings specified.'],
    [() => contents._print({}, 5), Error, 'webContents.print(): Invalid optional callback provided.'],
  ];
  for (const [call, type, message] of cases) {
    assert.throws(call, (error) => error.constructor === type && error.message === message,
      message);
  }
  // 351.5 rounds up to the smallest size there is.
  const options = { pageSize: { width: 351.5, height: 352 }, silent: true, deviceName: 'nowhere' };
  contents.print(options);
  assert.deepStrictEqual([options.mediaSize.width_microns, options.mediaSize.height_microns,
    options.mediaSize.name], [352, 352, 'CUSTOM']);
}

// Presses Escape every half second until `done()`: the dialog takes keys
// only once it has asked the print service for its printers.
async function escapeUntil(done, what) {
  for (let i = 0; i < 60 && !(await done()); ++i) {
    execFileSync('xdotool', ['key', 'Escape']);
    await sleep(500);
  }
  assert.ok(await done(), what);
}

async function checkDialog(win) {
  // The dialog is titled after the document, as the window is.
  const title = 'Quarterly report';
  const before = windowsNamed(title).length;
  // print() without silent: the dialog; Escape cancels the job.
  let answer = null;
  print(win.webContents, {}).then((result) => { answer = result; });
  await waitFor(() => windowsNamed(title).length > before, 'the print dialog');
  const oneDialog = windowsNamed(title).length;
  await escapeUntil(() => answer !== null, 'the dialog to answer');
  assert.deepStrictEqual(answer, [false, 'Print job canceled']);
  await waitFor(() => windowsNamed(title).length === before, 'the dialog to close');

  // The page's own window.print() opens it too, one at a time however
  // often the page asks.
  await win.webContents.executeJavaScript('for (let i = 0; i < 5; ++i) window.print()', true);
  await waitFor(() => windowsNamed(title).length > before, 'the dialog of window.print()');
  await sleep(1000);
  assert.strictEqual(windowsNamed(title).length, oneDialog);
  await escapeUntil(() => windowsNamed(title).length === before, 'the dialog to close');
  await sleep(1000);
  assert.strictEqual(windowsNamed(title).length, before);

  // Not while a PDF job runs (here from the page's beforeprint handler).
  const asking = new BrowserWindow({ width: 400, height: 300 });
  await asking.loadFile(path.join(__dirname, '..', 'print-to-pdf', 'pages', 'beforeprint.html'));
  const alone = windowsNamed('Asks again').length;
  await asking.webContents.printToPDF({});
  await sleep(1500);
  assert.strictEqual(windowsNamed('Asks again').length, alone);
  asking.destroy();

  await win.webContents.executeJavaScript('window.print()', true);
  await waitFor(() => windowsNamed(title).length > before, 'the dialog of window.print()');
  await escapeUntil(() => windowsNamed(title).length === before, 'the dialog to close');
}

async function main() {
  const printers = [
    { name: 'office', info: 'Office laser', isDefault: true },
    { name: 'lab' },
  ];
  const service = await startFakePrintService(printers);
  service.printers = printers;
  process.env.CUPS_SERVER = `127.0.0.1:${service.port}`;
  await app.whenReady();
  const win = new BrowserWindow({ width: 800, height: 600 });
  await win.loadFile(report);

  const listed = await win.webContents.getPrintersAsync();
  assert.deepStrictEqual(listed.map((p) => [p.name, p.displayName, p.isDefault]).sort(),
    [['lab', 'lab', false], ['office', 'Office laser', true]]);

  checkScriptErrors(win.webContents);
  await checkDialog(win);
  await checkSilentJobs(win, service);
  app.exit(0);
}

main().catch(failNow);
