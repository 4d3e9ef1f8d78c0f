'use strict';

// Times a page fetching N small documents from a protocol.handle scheme
// and the same documents from file:, and from a loopback HTTP server
// without and with an empty onBeforeRequest listener, in one process, and
// prints
//   {"scheme_us":..,"file_us":..,"http_us":..,"listener_us":..}
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { app, protocol, session, BrowserWindow } = require('kestrune');

const count = Number(process.argv[process.argv.length - 1]) || 1000;
protocol.registerSchemesAsPrivileged([{ scheme: 'bench', privileges: { standard: true, secure: true, supportFetchAPI: true } }]);

const body = (i) => `<!doctype html><p>document ${i}</p>`;
const fetchAll = `(async () => { const t = Date.now();
  for (let i = 0; i < ${count}; i++) { const r = await fetch('doc' + i + '.html'); await r.text(); }
  return (Date.now() - t) * 1000; })()`;

app.whenReady().then(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'protocol-bench-'));
  fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html><title>file</title>');
  for (let i = 0; i < count; i++) fs.writeFileSync(path.join(dir, `doc${i}.html`), body(i));
  protocol.handle('bench', (req) => {
    const name = new URL(req.url).pathname.slice(1);
    const match = /^doc(\d+)\.html$/.exec(name);
    return new Response(match ? body(match[1]) : '<title>bench</title>', { headers: { 'content-type': 'text/html' } });
  });
  const win = new BrowserWindow({ show: false });
  await win.loadURL('bench://host/index.html');
  const run = () => win.webContents.mainFrame.executeJavaScript(fetchAll);
  await run(); // warm-up
  const schemeUs = await run();
  await win.loadFile(path.join(dir, 'index.html'));
  await run();
  const fileUs = await run();
  const server = http.createServer((req, res) => {
    const match = /^\/doc(\d+)\.html$/.exec(req.url);
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end(match ? body(match[1]) : '<title>http</title>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  await win.loadURL(`http://127.0.0.1:${server.address().port}/index.html`);
  await run();
  // Rounds without and with the listener take turns, and the best of each
  // counts: the two are measured under the same load.
  const { webRequest } = session.defaultSession;
  let httpUs = Infinity;
  let listenerUs = Infinity;
  for (let round = 0; round < 3; round++) {
    httpUs = Math.min(httpUs, await run());
    webRequest.onBeforeRequest((details, callback) => callback({}));
    listenerUs = Math.min(listenerUs, await run());
    webRequest.onBeforeRequest(null);
  }
  server.close();
  console.log(JSON.stringify({ scheme_us: schemeUs, file_us: fileUs, http_us: httpUs, listener_us: listenerUs }));
  fs.rmSync(dir, { recursive: true });
  app.quit();
}).catch((error) => {
  console.error(error);
  app.exit(1);
});
