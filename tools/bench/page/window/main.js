// The window half of tools/bench/page/run, on the real executable:
//   BENCH_MODE=fps     the animation page in a window: prints "fps N"
//   BENCH_MODE=memory  the CSS-heavy page BENCH_PAGE in a window: prints
//                      "memory KB", the PSS of the renderer that shows it,
//                      two seconds after it painted
const fs = require('fs');
const path = require('path');
const { app, BrowserWindow, ipcMain } = require('kestrune');

function pssKb(pid) {
  const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  return Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
}

function failed(error) {
  console.error(error);
  app.exit(1);
}

app.on('window-all-closed', () => {});
app.whenReady().then(async () => {
  const win = new BrowserWindow({
    width: 1024, height: 768, show: false,
    webPreferences: { preload: path.join(__dirname, 'preload.js') },
  });
  const shown = new Promise((resolve) => win.once('ready-to-show', resolve));
  if (process.env.BENCH_MODE === 'fps') {
    const result = new Promise((resolve) => ipcMain.once('bench-result', (e, v) => resolve(v)));
    await win.loadFile(path.join(__dirname, 'animation.html'));
    await shown;
    win.show();
    console.log(`fps ${(await result).toFixed(1)}`);
  } else {
    await win.loadFile(process.env.BENCH_PAGE);
    await shown;
    win.show();
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const renderer = app.getAppMetrics().find((m) => m.type === 'Tab' || m.type === 'renderer');
    if (!renderer) throw new Error('no renderer in the metrics');
    console.log(`memory ${pssKb(renderer.pid)}`);
  }
  app.quit();
}).catch(failed);
