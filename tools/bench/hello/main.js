// The hello application of tools/bench/hello. With HELLO_MODE=launch it
// prints "painted MS" (the wall clock in ms) once its window's page has
// painted, then waits to be ended; with HELLO_MODE=windows it opens and
// closes 20 windows with the page, one after the other, and prints
// "windows MS RSS_BEFORE_KB RSS_AFTER_KB" before quitting.
const fs = require('fs');
const path = require('path');
const { app, BrowserWindow } = require('kestrune');

const page = path.join(__dirname, 'index.html');
const preload = path.join(__dirname, 'preload.js');

function open() {
  const win = new BrowserWindow({
    width: 640, height: 480, show: false, webPreferences: { preload },
  });
  const shown = new Promise((resolve) => win.once('ready-to-show', () => {
    win.show();
    resolve(win);
  }));
  win.loadFile(page);
  return shown;
}

function rssKb() {
  const status = fs.readFileSync('/proc/self/status', 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
}

app.on('window-all-closed', () => {});
app.whenReady().then(async () => {
  if (process.env.HELLO_MODE === 'windows') {
    // One window first, so that one-time costs are not counted.
    (await open()).destroy();
    await new Promise((resolve) => setTimeout(resolve, 200));
    const before = rssKb();
    const start = Date.now();
    for (let i = 0; i < 20; i++) {
      const win = await open();
      const closed = new Promise((resolve) => win.once('closed', resolve));
      win.close();
      await closed;
    }
    const ms = Date.now() - start;
    await new Promise((resolve) => setTimeout(resolve, 500));
    console.log(`windows ${ms} ${before} ${rssKb()}`);
    app.quit();
    return;
  }
  await open();
  console.log(`painted ${Date.now()}`);
});
