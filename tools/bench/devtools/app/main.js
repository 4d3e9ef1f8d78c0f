'use strict';

// Our side of the protocol benchmark: a window with a page of 10,000
// elements, kept open for the remote-debugging client; "ready" once it
// has loaded.
const { app, BrowserWindow } = require('kestrune');

app.whenReady().then(async () => {
  const win = new BrowserWindow({ width: 1024, height: 768, show: true });
  await win.loadFile(process.env.DEVTOOLS_BENCH_PAGE);
  process.stdout.write('ready\n');
});
