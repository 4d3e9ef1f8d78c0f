'use strict';
// The fetch benchmark's loopback server: "/big" is 100 MiB of body and
// "/big/N" N MiB, written in 1 MiB pieces as fast as the reader takes
// them; "/small" a
// few bytes; "/" an empty page to fetch from. Prints its port, then
// serves until killed.
const http = require('node:http');

const piece = Buffer.alloc(1024 * 1024, 0x61);

const server = http.createServer((req, res) => {
  const headers = { 'Cache-Control': 'no-store', 'Access-Control-Allow-Origin': '*' };
  const big = /^\/big(?:\/(\d+))?$/.exec(req.url);
  if (big) {
    const kBigBytes = Number(big[1] || 100) * 1024 * 1024;
    res.writeHead(200, { ...headers, 'Content-Type': 'application/octet-stream',
      'Content-Length': kBigBytes });
    let sent = 0;
    const more = () => {
      while (sent < kBigBytes) {
        sent += piece.length;
        if (!res.write(piece)) return res.once('drain', more);
      }
      res.end();
    };
    more();
  } else if (req.url.startsWith('/small')) {
    res.writeHead(200, { ...headers, 'Content-Type': 'text/plain' });
    res.end('small body');
  } else {
    res.writeHead(200, { ...headers, 'Content-Type': 'text/html' });
    res.end('<!doctype html><title>fetch bench</title>');
  }
});
server.keepAliveTimeout = 30000;
server.listen(0, '127.0.0.1', () => process.stdout.write(`${server.address().port}\n`));
