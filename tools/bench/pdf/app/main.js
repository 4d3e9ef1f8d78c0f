// Ours: the page to PDF (letter paper, the default margins) ROUNDS times
// after it loaded; prints the milliseconds of each and writes the last.
const { app, BrowserWindow } = require('kestrune');
const fs = require('fs');
app.whenReady().then(async () => {
  const win = new BrowserWindow({ width: 816, height: 1056, show: false });
  await win.loadFile(process.env.PDF_BENCH_PAGE);
  let pdf;
  for (let i = 0; i < Number(process.env.PDF_BENCH_ROUNDS || 5); ++i) {
    const start = process.hrtime.bigint();
    pdf = await win.webContents.printToPDF({});
    console.log(`ms ${Number(process.hrtime.bigint() - start) / 1e6}`);
  }
  fs.writeFileSync(process.env.PDF_BENCH_OUT, pdf);
  app.exit(0);
});
