// Our side of tools/bench/web-apis/run: the workloads in a page of the real
// executable, BENCH_RUNS times each; prints "PHASE MS" lines.
const fs = require('fs');
const path = require('path');
const { app, BrowserWindow } = require('kestrune');

app.on('window-all-closed', () => {});
app.whenReady().then(async () => {
  const win = new BrowserWindow({ show: false });
  await win.loadFile(process.env.BENCH_PAGE);
  const frame = win.webContents.mainFrame;
  await frame.executeJavaScript(fs.readFileSync(path.join(__dirname, '..', 'workload.js'), 'utf8') +
    ';window.benchLocalStorage = benchLocalStorage; window.benchIndexedDB = benchIndexedDB; 0');
  for (let i = 0; i < Number(process.env.BENCH_RUNS || 5); i++)
    console.log(`localstorage-pairs ${(await frame.executeJavaScript('benchLocalStorage()')).toFixed(2)}`);
  for (let i = 0; i < Number(process.env.BENCH_RUNS || 5); i++)
    console.log(`indexeddb-puts-cursor ${(await frame.executeJavaScript('benchIndexedDB()')).toFixed(2)}`);
  app.exit(0);
}).catch((error) => {
  console.error(error);
  app.exit(1);
});
