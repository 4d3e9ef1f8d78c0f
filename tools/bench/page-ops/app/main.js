'use strict';

// Our side of the page operations benchmark: N executeJavaScript round
// trips in a loaded page, then finding a word over the 1 MB page (from the
// call to its found-in-page answer). Prints one JSON line.
const { app, BrowserWindow } = require('kestrune');

const [page, count] = [process.env.PAGE_OPS_PAGE, Number(process.env.PAGE_OPS_COUNT || 1000)];

app.whenReady().then(async () => {
  const win = new BrowserWindow({ width: 1024, height: 768, show: true });
  await win.loadFile(page);
  const contents = win.webContents;
  // Warm up both paths once.
  await contents.executeJavaScript('1 + 1');
  const find = () => new Promise((resolve) => {
    contents.once('found-in-page', (event, result) => resolve(result));
    contents.findInPage('needle');
  });
  await find();
  let start = process.hrtime.bigint();
  for (let i = 0; i < count; i++) await contents.executeJavaScript(`${i} + 1`);
  const scriptMs = Number(process.hrtime.bigint() - start) / 1e6;
  start = process.hrtime.bigint();
  const result = await find();
  const findMs = Number(process.hrtime.bigint() - start) / 1e6;
  console.log(JSON.stringify({ scriptMs, findMs, matches: result.matches }));
  app.quit();
});
