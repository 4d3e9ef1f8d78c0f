'use strict';

// A loopback HTTP server in place of a crash-report collector: records
// every request (method, URL and body, gzip framing undone) and answers
// the n-th with `reply(n)`, the report id the uploader logs.
const http = require('node:http');
const zlib = require('node:zlib');
const { check } = require('./check');

function createCrashServer(reply) {
  const posts = [];
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', check(() => {
      let body = Buffer.concat(chunks);
      if (req.headers['content-encoding'] === 'gzip') body = zlib.gunzipSync(body);
      posts.push({ method: req.method, url: req.url, body: body.toString('latin1') });
      res.end(reply(posts.length));
    }));
  });
  return { server, posts };
}

module.exports = { createCrashServer };
