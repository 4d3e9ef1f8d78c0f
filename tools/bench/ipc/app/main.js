'use strict';

// Our side of tools/bench/ipc: one Node-integrated page runs workload.js
// against ipcMain; prints "NAME VALUE" lines.
const path = require('node:path');
const { app, ipcMain, webContents } = require('kestrune');

const [invokes, sends] = process.argv.slice(-2).map(Number);

app.whenReady().then(async () => {
  let received = 0;
  ipcMain.handle('rt', (event, i) => {
    if (i === -1 && received !== sends) throw new Error(`only ${received} sends arrived`);
    return i;
  });
  ipcMain.on('one-way', () => { received++; });
  const contents = webContents.create({
    nodeIntegration: true, contextIsolation: false, sandbox: false,
  });
  ipcMain.once('ready', () => contents.send('go', invokes, sends));
  ipcMain.once('result', (event, result) => {
    for (const [name, value] of Object.entries(result)) console.log(`${name} ${value.toFixed(2)}`);
    app.quit();
  });
  await contents.loadFile(path.join(__dirname, 'page.html'));
}).catch((error) => {
  console.error(error);
  app.exit(1);
});
