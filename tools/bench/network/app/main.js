'use strict';
// Our side: loadURL of the page until its load finished, a "load MS" line
// per run after a first, warming one. Arguments after the app: URL RUNS.
const { app, BrowserWindow } = require('kestrune');

const [url, runsText] = process.argv.slice(-2);
const runs = Math.max(1, Number(runsText) || 5);

app.whenReady().then(async () => {
  const win = new BrowserWindow({ width: 1024, height: 768, show: true });
  await win.loadURL(url);
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    await win.loadURL(`${url}?run=${i}`);
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    process.stdout.write(`load ${ms.toFixed(3)}\n`);
  }
  app.quit();
}).catch((error) => {
  console.error(error);
  app.exit(1);
});
