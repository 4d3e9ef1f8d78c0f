'use strict';
// Our side: "trips MS COUNT" lines for RUNS runs of COUNT round trips
// after a warming one, then "rss KB" of the renderer once four workers
// run. Arguments after the app: URL RUNS COUNT.
const fs = require('node:fs');
const { app, BrowserWindow } = require('kestrune');

const [url, runsText, countText] = process.argv.slice(-3);
const runs = Math.max(1, Number(runsText) || 5);
const count = Math.max(1, Number(countText) || 10000);

const rssKb = (pid) => Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

app.whenReady().then(async () => {
  const win = new BrowserWindow({ width: 800, height: 600, show: true });
  const run = (code) => win.webContents.mainFrame.executeJavaScript(code);
  await win.loadURL(url);
  await run(`roundTrips(${count})`);
  for (let i = 0; i < runs; i++)
    process.stdout.write(`trips ${await run(`roundTrips(${count})`)} ${count}\n`);
  // Memory: a fresh page with four running workers, once settled.
  await win.loadURL(url);
  await run('startIdle(4)');
  await sleep(1000);
  process.stdout.write(`rss ${rssKb(win.webContents.getOSProcessId())}\n`);
  app.quit();
}).catch((error) => {
  console.error(error);
  app.exit(1);
});
