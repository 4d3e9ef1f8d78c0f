'use strict';

// A loopback HTTP server for download tests: files with the headers a test
// gives them, answered whole or as byte ranges ("bytes=N-", honouring
// If-Range), optionally paced (a few KiB per tick, so a test can act in the
// middle of a body) or cut off after some bytes (the server "crashes").
// It can be stopped and started again on the same port; every request is
// recorded with its raw headers.
const http = require('node:http');

class DownloadServer {
  constructor() {
    this.files = new Map();
    this.requests = [];
    this.sockets = new Set();
    this.port = 0;
    this.server = null;
  }

  // `options`: body (Buffer), type, disposition, etag, lastModified,
  // ranges (default true), pace (bytes per 10 ms tick; 0 for all at once),
  // cutAfter (bytes of the body after which the connection is dropped),
  // redirect (a path to send the client to).
  add(path, options) {
    this.files.set(path, { ranges: true, pace: 0, ...options });
    return `${this.base}${path}`;
  }

  get base() { return `http://127.0.0.1:${this.port}`; }

  start() {
    this.server = http.createServer((req, res) => this.answer(req, res));
    this.server.on('connection', (socket) => {
      this.sockets.add(socket);
      socket.on('close', () => this.sockets.delete(socket));
    });
    return new Promise((resolve) => this.server.listen(this.port, '127.0.0.1', () => {
      this.port = this.server.address().port;
      resolve();
    }));
  }

  // Drops every connection, as a server that went away does.
  stop() {
    for (const socket of this.sockets) socket.destroy();
    return new Promise((resolve) => this.server.close(() => resolve()));
  }

  answer(req, res) {
    const url = new URL(req.url, this.base);
    this.requests.push({ path: url.pathname, headers: req.rawHeaders.slice(),
      range: req.headers.range, ifRange: req.headers['if-range'] });
    const file = this.files.get(url.pathname);
    if (!file) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not here');
      return;
    }
    if (file.redirect) {
      res.writeHead(302, { Location: file.redirect });
      res.end();
      return;
    }
    const headers = { 'Content-Type': file.type || 'application/octet-stream' };
    if (file.disposition) headers['Content-Disposition'] = file.disposition;
    if (file.etag) headers.ETag = file.etag;
    if (file.lastModified) headers['Last-Modified'] = file.lastModified;
    if (file.ranges) headers['Accept-Ranges'] = 'bytes';
    let start = 0;
    const match = /^bytes=(\d+)-$/.exec(req.headers.range || '');
    const validator = req.headers['if-range'];
    const sameFile = !validator || validator === file.etag || validator === file.lastModified;
    if (file.ranges && match && sameFile && Number(match[1]) < file.body.length) {
      start = Number(match[1]);
      headers['Content-Range'] = `bytes ${start}-${file.body.length - 1}/${file.body.length}`;
      res.writeHead(206, { ...headers, 'Content-Length': file.body.length - start });
    } else {
      res.writeHead(200, { ...headers, 'Content-Length': file.body.length });
    }
    const body = file.body.subarray(start);
    const cut = file.cutAfter === undefined ? body.length : Math.max(0, file.cutAfter - start);
    if (!file.pace) {
      if (cut < body.length) {
        res.write(body.subarray(0, cut), () => res.socket && res.socket.destroy());
      } else {
        res.end(body);
      }
      return;
    }
    let sent = 0;
    const tick = () => {
      if (res.destroyed || !res.socket || res.socket.destroyed) return;
      const end = Math.min(sent + file.pace, cut);
      const last = end >= cut && cut < body.length;
      // Dropped once the bytes before the cut are out.
      res.write(body.subarray(sent, end), () => { if (last && res.socket) res.socket.destroy(); });
      sent = end;
      if (sent >= body.length) { res.end(); return; }
      if (!last) setTimeout(tick, 10);
    };
    tick();
  }
}

// Bytes that differ from place to place, so a misplaced range shows.
function patternBytes(size, seed = 7) {
  const body = Buffer.alloc(size);
  let x = seed;
  for (let i = 0; i < size; i++) {
    x = (x * 1103515245 + 12345) & 0x7fffffff;
    body[i] = x >> 16;
  }
  return body;
}

module.exports = { DownloadServer, patternBytes };
