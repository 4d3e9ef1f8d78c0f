'use strict';

// The framework's side of the menu benchmark: builds a menu of ITEMS items
// from a template and pops it up over a window until the server maps it,
// ROUNDS times, printing for each round the microseconds until the menu
// was mapped, until GTK grabbed the input for it, and of CPU time the
// process spent meanwhile.
const { spawn } = require('node:child_process');
const readline = require('node:readline');
const { app, Menu, BaseWindow } = require('kestrune');

const watcher = process.env.MENU_BENCH_WATCHER;
const rounds = Number(process.env.MENU_BENCH_ROUNDS || 7);
const items = Number(process.env.MENU_BENCH_ITEMS || 1000);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The watcher's lines, one at a time.
function startWatcher() {
  const child = spawn(watcher, [String(rounds)],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: child.stdout });
  const queue = [];
  const waiting = [];
  lines.on('line', (line) => {
    if (waiting.length) waiting.shift()(line);
    else queue.push(line);
  });
  return () => new Promise((resolve) => {
    if (queue.length) resolve(queue.shift());
    else waiting.push(resolve);
  });
}

app.on('window-all-closed', () => {});
app.whenReady().then(async () => {
  Menu.setApplicationMenu(null);
  const win = new BaseWindow({ width: 400, height: 300 });
  for (let i = 0; i < 100 && !win.isFocused(); i++) await sleep(10);
  await sleep(300);
  const template = Array.from({ length: items }, (_, i) => ({ label: `Item ${i}` }));
  const nextLine = startWatcher();
  await nextLine();  // "ready"
  for (let round = 0; round < rounds; round++) {
    const cpuStart = process.cpuUsage();
    const start = process.hrtime.bigint();
    const menu = Menu.buildFromTemplate(template);
    const closed = new Promise((resolve) => {
      menu.popup({ window: win, x: 0, y: 0, callback: resolve });
    });
    let line = await nextLine();
    let grabbed = null;
    while (!line.startsWith('menu ')) {
      if (line.startsWith('grab ')) grabbed = BigInt(line.slice(5));
      line = await nextLine();
    }
    const cpu = process.cpuUsage(cpuStart);
    const mapped = BigInt(line.slice(5));
    console.log([(mapped - start) / 1000n, ((grabbed ?? mapped) - start) / 1000n,
      cpu.user + cpu.system].join(' '));
    menu.closePopup();
    await closed;
    await sleep(100);
  }
  app.quit();
});
