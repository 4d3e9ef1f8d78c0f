'use strict';
// Our side of the fetch benchmark, from a page's fetch(): "big MS" for
// 100 MiB of bodies read to their ends (four of 25 MiB one after the
// other: a page's fetch holds a whole body, at most 64 MiB), "small MS"
// for 1,000 small fetches one after the other, and "rss KB" for the
// network process with ten pages open. Arguments after the app: BASE_URL.
const fs = require('node:fs');
const { app, BrowserWindow } = require('kestrune');

const base = process.argv[process.argv.length - 1];

// Our utility processes that run the network service (children of ours).
function networkProcesses() {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid !== process.pid) continue;
      const cmdline = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      if (cmdline.includes('--type=utility') && cmdline.includes('NetworkService')) found.push(entry);
    } catch {}
  }
  return found;
}

function rssKb(pid) {
  try {
    const match = /VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

app.whenReady().then(async () => {
  const win = new BrowserWindow({ show: false });
  await win.loadURL(`${base}/`);
  const run = (code) => win.webContents.mainFrame.executeJavaScript(code);

  const bigMs = await run(`(async () => {
    const start = Date.now();
    let bytes = 0;
    for (let i = 0; i < 4; i++)
      bytes += (await (await fetch('/big/25')).arrayBuffer()).byteLength;
    if (bytes !== 100 * 1024 * 1024) throw new Error('short body: ' + bytes);
    return Date.now() - start;
  })()`);
  process.stdout.write(`big ${bigMs}\n`);

  const smallMs = await run(`(async () => {
    const start = Date.now();
    for (let i = 0; i < 1000; i++) {
      const text = await (await fetch('/small?' + i)).text();
      if (text !== 'small body') throw new Error('bad body');
    }
    return Date.now() - start;
  })()`);
  process.stdout.write(`small ${smallMs}\n`);

  // Ten pages open beside each other, as the peer has them.
  const pages = [];
  for (let i = 0; i < 10; i++) {
    const page = new BrowserWindow({ show: false });
    await page.loadURL(`${base}/`);
    pages.push(page);
  }
  await new Promise((resolve) => setTimeout(resolve, 300));
  let peak = 0;
  for (const pid of networkProcesses()) peak = Math.max(peak, rssKb(pid));
  process.stdout.write(`rss ${peak}\n`);
  app.quit();
}).catch((error) => {
  console.error(error);
  app.exit(1);
});
