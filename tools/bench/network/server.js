'use strict';
// The benchmark's loopback server: "/" is a page with 100 style sheets and
// 100 images, each a small resource of its own; nothing may be cached.
// Prints its port, then serves until killed.
const http = require('node:http');

const kSheets = 100;
const kImages = 100;
// A 1x1 transparent GIF.
const gif = Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64');

let page = '<!doctype html><html><head><title>bench</title>';
for (let i = 0; i < kSheets; i++) page += `<link rel="stylesheet" href="/s${i}.css">`;
page += '</head><body><p>subresources</p>';
for (let i = 0; i < kImages; i++) page += `<img src="/i${i}.gif" width="4" height="4">`;
page += '</body></html>';

const server = http.createServer((req, res) => {
  const headers = { 'Cache-Control': 'no-store' };
  const path = req.url.split('?')[0];
  if (path === '/') {
    res.writeHead(200, { ...headers, 'Content-Type': 'text/html' });
    res.end(page);
  } else if (/^\/s\d+\.css$/.test(path)) {
    res.writeHead(200, { ...headers, 'Content-Type': 'text/css' });
    res.end(`.c${path.slice(2, -4)} { color: #123456; }`);
  } else if (/^\/i\d+\.gif$/.test(path)) {
    res.writeHead(200, { ...headers, 'Content-Type': 'image/gif' });
    res.end(gif);
  } else {
    res.writeHead(404);
    res.end();
  }
});
server.keepAliveTimeout = 30000;
server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`${server.address().port}\n`);
});
