'use strict';

// WINDOWS windows opened, loaded and closed, ROUNDS times, two ways in one
// run, interleaved: by a page's window.open (and closed through its
// handles), and by the main script (new BrowserWindow + loadURL, close()).
// Prints "page_ms main_ms" per round.
const http = require('node:http');
const { app, BrowserWindow } = require('kestrune');

const [windows, rounds] = process.argv.slice(-2).map(Number);

app.on('window-all-closed', () => {});
app.whenReady().then(async () => {
  const server = http.createServer((req, res) => {
    res.setHeader('content-type', 'text/html');
    res.end('<!doctype html><title>child</title><h1>window</h1><p>opened</p>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const opener = new BrowserWindow({ show: true, width: 400, height: 300 });
  await opener.loadURL(base + '/opener');

  const loadedAndClosed = (wins) => Promise.all(wins.map((w) => new Promise((resolve) => {
    w.once('closed', resolve);
  })));
  const finishedLoading = (contents) => new Promise((resolve) => {
    if (contents.getURL().endsWith('/child') && !contents.isLoading()) resolve();
    else contents.once('did-finish-load', resolve);
  });

  const viaPage = async () => {
    const start = process.hrtime.bigint();
    const loads = [];
    const wins = [];
    const onCreated = (win) => { wins.push(win); loads.push(finishedLoading(win.webContents)); };
    opener.webContents.on('did-create-window', onCreated);
    await opener.webContents.executeJavaScript(
      `window.opened = []; for (let i = 0; i < ${windows}; i++) opened.push(window.open('/child')); true`);
    await Promise.all(loads);
    opener.webContents.removeListener('did-create-window', onCreated);
    const closed = loadedAndClosed(wins);
    await opener.webContents.executeJavaScript('for (const w of opened) w.close(); true');
    await closed;
    return Number(process.hrtime.bigint() - start) / 1e6;
  };
  const viaMain = async () => {
    const start = process.hrtime.bigint();
    const wins = [];
    for (let i = 0; i < windows; i++) {
      const win = new BrowserWindow({ show: true, width: 800, height: 600 });
      wins.push(win);
      win.loadURL(base + '/child').catch(() => {});
    }
    await Promise.all(wins.map((w) => finishedLoading(w.webContents)));
    const closed = loadedAndClosed(wins);
    for (const w of wins) w.close();
    await closed;
    return Number(process.hrtime.bigint() - start) / 1e6;
  };

  // One round of each to warm up, not counted.
  await viaPage();
  await viaMain();
  for (let i = 0; i < rounds; i++) {
    const page = await viaPage();
    const main = await viaMain();
    console.log(`${page.toFixed(1)} ${main.toFixed(1)}`);
  }
  server.close();
  app.quit();
});
