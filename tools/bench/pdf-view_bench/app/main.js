'use strict';

// Writes a PAGES-page PDF to FILE, then ROUNDS times opens it in a fresh
// window and times loadFile until the viewer shows page 1 drawn. Prints
// "view_ms" per round.
const fs = require('node:fs');
const { app, BrowserWindow } = require('kestrune');

const [file, pages, rounds] = process.argv.slice(-3);

// Text and shapes on every page, so that drawing one is real work.
function makePdf(count) {
  const objects = [];
  const add = (text) => { objects.push(text); return objects.length; };
  const catalog = add(null);
  const pagesObj = add(null);
  const font = add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>');
  const kids = [];
  for (let i = 0; i < count; i++) {
    let content = `0.2 0.4 0.8 rg 72 650 468 70 re f 0 0 0 rg BT /F1 28 Tf 90 675 Td (Chapter ${i + 1}) Tj ET `;
    for (let line = 0; line < 40; line++) {
      content += `BT /F1 10 Tf 72 ${620 - line * 14} Td (Line ${line + 1} of page ${i + 1}: ` +
        'the quick brown fox jumps over the lazy dog again and again) Tj ET ';
    }
    const stream = add(`<< /Length ${content.length} >>\nstream\n${content}\nendstream`);
    kids.push(add(`<< /Type /Page /Parent ${pagesObj} 0 R /MediaBox [0 0 612 792] ` +
      `/Contents ${stream} 0 R /Resources << /Font << /F1 ${font} 0 R >> >> >>`));
  }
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

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

app.on('window-all-closed', () => {});
app.whenReady().then(async () => {
  fs.writeFileSync(file, makePdf(Number(pages)));
  for (let round = 0; round < Number(rounds); round++) {
    const win = new BrowserWindow({ show: true, width: 900, height: 700 });
    await new Promise((resolve) => win.once('ready-to-show', resolve).loadURL('about:blank'));
    const start = process.hrtime.bigint();
    await win.loadFile(file);
    for (;;) {
      const drawn = await win.webContents.executeJavaScript(
        '!!(window.pdfViewer && window.pdfViewer.pages.length && ' +
        'window.pdfViewer.pages[0].img.complete && window.pdfViewer.pages[0].img.naturalWidth)');
      if (drawn) break;
      await sleep(2);
    }
    console.log((Number(process.hrtime.bigint() - start) / 1e6).toFixed(1));
    win.destroy();
  }
  app.quit();
});
