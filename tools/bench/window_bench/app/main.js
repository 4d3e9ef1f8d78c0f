'use strict';

// The framework's side of tools/bench/window, as a main script: opens
// BaseWindows, shows each until the window manager has mapped and focused
// it, and closes it.
//   kestrune app time COUNT    prints the microseconds it took
//   kestrune app memory COUNT  opens COUNT windows, keeps them, prints the
//                              resident kilobytes they added
const fs = require('node:fs');
const { app, BaseWindow, Menu } = require('kestrune');

const [mode, countText] = process.argv.slice(-2);
const count = Number(countText);

// Garbage of the script (events, promises) is collected first when the
// bench runs with --js-flags=--expose-gc: what stays is what the windows
// hold.
function residentKilobytes() {
  if (global.gc) global.gc();
  const resident = Number(fs.readFileSync('/proc/self/statm', 'utf8').split(' ')[1]);
  return resident * 4;
}

function open() {
  const win = new BaseWindow({ show: false });
  const focused = new Promise((resolve) => win.once('focus', resolve));
  win.show();
  return focused.then(() => win);
}

// Lets the toolkit finish what the closes started.
const drain = () => new Promise((resolve) => setTimeout(resolve, 50));

// Plain windows, as the peer's: no application menu bar in each.
Menu.setApplicationMenu(null);

app.on('window-all-closed', () => {});
app.whenReady().then(async () => {
  // The first window pays for loading the theme; so does the peer's.
  (await open()).destroy();
  await drain();
  if (mode === 'time') {
    const start = process.hrtime.bigint();
    for (let i = 0; i < count; i++) (await open()).destroy();
    console.log(String((process.hrtime.bigint() - start) / 1000n));
  } else {
    // A first COUNT windows stay open before the reading, as in the peer:
    // what is measured is what each further window adds, not the one-time
    // costs (allocator arenas, code compiled on first use).
    const windows = [];
    for (let i = 0; i < count; i++) windows.push(await open());
    await drain();
    const before = residentKilobytes();
    for (let i = 0; i < count; i++) windows.push(await open());
    await drain();
    console.log(String(residentKilobytes() - before));
    for (const win of windows) win.destroy();
  }
  app.quit();
}).catch((error) => {
  console.error(error);
  process.exit(1);
});
