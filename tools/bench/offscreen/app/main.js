'use strict';
// Ours: the animated page offscreen at 1024x768 with setFrameRate(60):
// "paint" events a second, and the CPU time of the whole process tree
// (browser, renderer, network) per painted frame. Prints "fps N" and
// "cpu_ms_per_frame N".
const fs = require('node:fs');
const { app, BrowserWindow } = require('kestrune');

const page = process.env.OSR_BENCH_PAGE;
const seconds = Number(process.env.OSR_BENCH_SECONDS || 3);

// utime + stime of `pid` and every process below it, in milliseconds.
function treeCpuMs(root) {
  const ticks = 100;  // USER_HZ on Linux
  const parents = new Map();
  const times = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8'); } catch { continue; }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    times.set(Number(entry), Number(fields[11]) + Number(fields[12]));
  }
  let total = 0;
  for (const [pid, time] of times) {
    for (let p = pid; p; p = parents.get(p)) {
      if (p === root) { total += time; break; }
    }
  }
  return total * 1000 / ticks;
}

app.whenReady().then(async () => {
  const win = new BrowserWindow({ show: false, width: 1024, height: 768, webPreferences: { offscreen: true } });
  win.webContents.setFrameRate(60);
  let paints = 0;
  let size = null;
  win.webContents.on('paint', (event, rect, image) => {
    paints++;
    if (!size) size = image.getSize();
  });
  await win.loadFile(page);
  await new Promise((resolve) => setTimeout(resolve, 700));
  paints = 0;
  const cpu0 = treeCpuMs(process.pid);
  const t0 = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const elapsed = Number(process.hrtime.bigint() - t0) / 1e9;
  const cpu = treeCpuMs(process.pid) - cpu0;
  console.log(`size ${size.width}x${size.height}`);
  console.log(`fps ${(paints / elapsed).toFixed(1)}`);
  console.log(`cpu_ms_per_frame ${(cpu / paints).toFixed(3)}`);
  app.exit(0);
});
