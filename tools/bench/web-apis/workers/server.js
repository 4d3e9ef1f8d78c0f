'use strict';
// The benchmark's loopback server: "/" is the page, "/echo.js" the worker
// that answers every message with it, "/idle.js" a worker that answers
// once and then waits. Prints its port, then serves until killed.
const http = require('node:http');

const page = `<!doctype html><title>workers</title><p>workers</p><script>
// Round trips of a small message through one worker; milliseconds.
function roundTrips(count) {
  return new Promise((resolve) => {
    const w = new Worker('/echo.js');
    let left = count, start = 0;
    w.onmessage = (e) => {
      if (e.data === 'ready') { start = Date.now(); w.postMessage({ n: left, text: 'ping' }); return; }
      if (--left === 0) { const ms = Date.now() - start; w.terminate(); resolve(ms); return; }
      w.postMessage({ n: left, text: 'ping' });
    };
  });
}
// Four workers that each answered once and keep running.
function startIdle(count) {
  window.idle = [];
  return Promise.all(Array.from({ length: count }, () => new Promise((resolve) => {
    const w = new Worker('/idle.js');
    window.idle.push(w);
    w.onmessage = () => resolve();
  }))).then(() => count);
}
function report(p) { p.then((v) => { document.title = 'done ' + v; }); }
</script>`;
const echo = "postMessage('ready'); onmessage = (e) => postMessage(e.data);";
const idle = "const data = new Array(1000).fill(0).map((_, i) => ({ i })); postMessage(data.length);";

const server = http.createServer((req, res) => {
  const headers = { 'Cache-Control': 'no-store' };
  if (req.url === '/') {
    res.writeHead(200, { ...headers, 'Content-Type': 'text/html' });
    res.end(page);
  } else if (req.url === '/echo.js' || req.url === '/idle.js') {
    res.writeHead(200, { ...headers, 'Content-Type': 'text/javascript' });
    res.end(req.url === '/echo.js' ? echo : idle);
  } else {
    res.writeHead(404, headers);
    res.end();
  }
});
server.listen(0, '127.0.0.1', () => process.stdout.write(`${server.address().port}\n`));
